#include "platform/posix/registry_database.h"

#include <sqlite3.h>

#include <cerrno>

#include "platform/posix/errno_map.h"
#include "platform/text.h"
#include "platform/upper_case.h"

namespace tnv::platform::registry_posix {
namespace {

// How long a writer waits for another process's transaction. Transactions
// here last milliseconds; the margin is for a loaded machine.
constexpr int kBusyTimeoutMs = 30000;

// Names compare as the Windows registry compares them: each UTF-16 unit
// upper-cased on its own (REGCASE, registered on every connection).
constexpr const char* kCreateTables =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"  // never reused: an open key of a deleted id stays deleted
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE REGCASE);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, name);"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE REGCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, name);";

// The schema version in PRAGMA user_version: 0 for hives whose names were
// compared with SQLite's NOCASE (ASCII letters only), 1 since REGCASE.
constexpr int kSchemaVersion = 1;

// Hives of version 0 are carried over in one write transaction: the tables
// are copied without their unique indexes, names that are now equal are
// merged (the key made first keeps its name and receives the other's values
// and sub keys; of two values the first written stays), and the indexes are
// made anew.
constexpr const char* kMigrateCopy =
    "CREATE TABLE keys_v1("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name TEXT NOT NULL COLLATE REGCASE);"
    "INSERT INTO keys_v1(id, parent, name) SELECT id, parent, name FROM keys;"
    "CREATE TABLE vals_v1("
    " key INTEGER NOT NULL, name TEXT NOT NULL COLLATE REGCASE, type INTEGER NOT NULL, data BLOB NOT NULL);"
    "INSERT INTO vals_v1(rowid, key, name, type, data) SELECT rowid, key, name, type, data FROM vals;";
constexpr const char* kMigrateFindTwin =
    "SELECT a.id, b.id FROM keys_v1 a JOIN keys_v1 b ON a.parent = b.parent AND a.name = b.name AND a.id < b.id"
    " ORDER BY a.id, b.id LIMIT 1";
constexpr const char* kMigrateFinish =
    "DELETE FROM vals_v1 WHERE rowid IN (SELECT b.rowid FROM vals_v1 a JOIN vals_v1 b"
    " ON a.key = b.key AND a.name = b.name AND a.rowid < b.rowid);"
    // Ids stay never reused: the new table's sequence starts where the old one was.
    "INSERT INTO sqlite_sequence(name, seq) SELECT 'keys_v1', seq FROM sqlite_sequence WHERE name = 'keys'"
    " AND NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'keys_v1');"
    "UPDATE sqlite_sequence SET seq = max(seq, coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'keys'), 0))"
    " WHERE name = 'keys_v1';"
    "DROP TABLE keys;"
    "DROP TABLE vals;"
    "ALTER TABLE keys_v1 RENAME TO keys;"
    "ALTER TABLE vals_v1 RENAME TO vals;"
    "CREATE UNIQUE INDEX keys_by_name ON keys(parent, name);"
    "CREATE UNIQUE INDEX vals_by_name ON vals(key, name);";

// REGCASE: the names as UTF-16 (stored as UTF-8, escaped bytes kept),
// compared unit by upper-cased unit.
int CompareNames(void* /*context*/, int sizeA, const void* a, int sizeB, const void* b) {
  const std::u16string x = Utf8ToUtf16(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(sizeA)));
  const std::u16string y = Utf8ToUtf16(std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(sizeB)));
  return CompareNoCase(x, y);
}

}  // namespace

HiveDatabase::~HiveDatabase() { Close(); }

void HiveDatabase::Close() {
  if (m_Db != nullptr) sqlite3_close_v2(m_Db);
  m_Db = nullptr;
  m_HasTables = false;
}

ErrorCode HiveDatabase::ErrorFrom(int sqliteResult) const {
  switch (sqliteResult & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return kErrSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kErrBusy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return kErrAccessDenied;
    case SQLITE_NOMEM: return kErrNotEnoughMemory;
    case SQLITE_FULL: return kErrDiskFull;
    case SQLITE_TOOBIG: return kErrInvalidParameter;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_SCHEMA: return kErrBadDb;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
      const int systemError = m_Db != nullptr ? sqlite3_system_errno(m_Db) : 0;
      if (systemError != 0) return Win32ErrorFromErrno(systemError);
      return (sqliteResult & 0xFF) == SQLITE_CANTOPEN ? kErrFileNotFound : kErrGenFailure;
    }
    default: return kErrGenFailure;
  }
}

ErrorCode HiveDatabase::Open(const std::string& file, bool writable) {
  Close();
  const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOFOLLOW |
                    SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(file.c_str(), &m_Db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const ErrorCode error = ErrorFrom(rc);
    Close();
    return error;
  }
  sqlite3_busy_timeout(m_Db, kBusyTimeoutMs);
  if (const int collation = sqlite3_create_collation_v2(m_Db, "REGCASE", SQLITE_UTF8, nullptr, CompareNames, nullptr);
      collation != SQLITE_OK) {
    const ErrorCode error = ErrorFrom(collation);
    Close();
    return error;
  }
  // A file that cannot be written opens read-only without complaint.
  if (writable && sqlite3_db_readonly(m_Db, "main") == 1) {
    Close();
    return kErrAccessDenied;
  }

  {
    // Finished before any write transaction: a statement left open keeps
    // its read lock, and two processes that each hold one while waiting for
    // the write lock would block each other.
    Statement probe(*this, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')");
    ErrorCode error = kErrSuccess;
    if (!probe.Step(error)) {
      Close();
      return error != kErrSuccess ? error : kErrBadDb;
    }
    m_HasTables = probe.ColumnInt(0) == 2;
  }
  // A damaged hive answers nothing: reads would give wrong answers, and
  // writes into it could spread the damage. SQLite's own check of the pages
  // and indexes costs one pass over a file of a few pages.
  if (const ErrorCode checkError = CheckIntegrity()) {
    Close();
    return checkError;
  }
  if (writable) {
    ErrorCode error = m_HasTables ? kErrSuccess : CreateTables();
    if (error == kErrSuccess && m_HasTables) error = MigrateNames();
    if (error != kErrSuccess) {
      Close();
      return error;
    }
  }
  return kErrSuccess;
}

ErrorCode HiveDatabase::CheckIntegrity() const {
  Statement check(*this, "PRAGMA quick_check(1)");
  ErrorCode error = kErrSuccess;
  if (!check.Step(error)) return error != kErrSuccess ? error : kErrBadDb;
  return check.ColumnText(0) == "ok" ? kErrSuccess : kErrBadDb;
}

ErrorCode HiveDatabase::SchemaVersion(int& version) const {
  Statement read(*this, "PRAGMA user_version");
  ErrorCode error = kErrSuccess;
  if (!read.Step(error)) return error != kErrSuccess ? error : kErrBadDb;
  version = static_cast<int>(read.ColumnInt(0));
  return kErrSuccess;
}

ErrorCode HiveDatabase::MigrateNames() {
  int version = 0;
  if (const ErrorCode error = SchemaVersion(version)) return error;
  if (version >= kSchemaVersion) return kErrSuccess;
  Transaction transaction(*this, Transaction::Kind::Write);
  if (const ErrorCode error = transaction.BeginError()) return error;
  // Another process may have carried it over while this one waited.
  if (const ErrorCode error = SchemaVersion(version)) return error;
  if (version >= kSchemaVersion) return kErrSuccess;
  if (const int rc = sqlite3_exec(m_Db, kMigrateCopy, nullptr, nullptr, nullptr); rc != SQLITE_OK) return ErrorFrom(rc);
  for (;;) {
    std::int64_t kept = 0;
    std::int64_t twin = 0;
    {
      Statement find(*this, kMigrateFindTwin);
      ErrorCode error = kErrSuccess;
      if (!find.Step(error)) {
        if (error != kErrSuccess) return error;
        break;
      }
      kept = find.ColumnInt(0);
      twin = find.ColumnInt(1);
    }
    // The twin's values and sub keys move to the key that keeps the name;
    // sub keys that become twins in turn are found by the next round.
    for (const char* sql : {"UPDATE vals_v1 SET key = ?1 WHERE key = ?2", "UPDATE keys_v1 SET parent = ?1 WHERE parent = ?2",
                            "DELETE FROM keys_v1 WHERE id = ?2"}) {
      Statement merge(*this, sql);
      merge.BindInt(1, kept);
      merge.BindInt(2, twin);
      if (const ErrorCode error = merge.Run()) return error;
    }
  }
  if (const int rc = sqlite3_exec(m_Db, kMigrateFinish, nullptr, nullptr, nullptr); rc != SQLITE_OK) return ErrorFrom(rc);
  if (const ErrorCode error = SetSchemaVersion()) return error;
  return transaction.Commit();
}

ErrorCode HiveDatabase::SetSchemaVersion() {
  const std::string sql = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  const int rc = sqlite3_exec(m_Db, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? kErrSuccess : ErrorFrom(rc);
}

ErrorCode HiveDatabase::CreateTables() {
  Transaction transaction(*this, Transaction::Kind::Write);
  if (const ErrorCode error = transaction.BeginError()) return error;
  const int rc = sqlite3_exec(m_Db, kCreateTables, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return ErrorFrom(rc);
  if (const ErrorCode error = SetSchemaVersion()) return error;
  if (const ErrorCode error = transaction.Commit()) return error;
  m_HasTables = true;
  return kErrSuccess;
}

Statement::Statement(const HiveDatabase& db, const char* sql) : m_Db(db) {
  const int rc = sqlite3_prepare_v2(db.Handle(), sql, -1, &m_Statement, nullptr);
  if (rc != SQLITE_OK) m_PrepareError = db.ErrorFrom(rc);
}

Statement::~Statement() { sqlite3_finalize(m_Statement); }

void Statement::BindInt(int index, std::int64_t value) { sqlite3_bind_int64(m_Statement, index, value); }

void Statement::BindName(int index, std::u16string_view name) {
  const std::string utf8 = Utf16ToUtf8(name);
  sqlite3_bind_text64(m_Statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::BindBlob(int index, const void* data, std::size_t size) {
  // A zero-length blob still binds as a blob, not as NULL.
  static const unsigned char kEmpty = 0;
  sqlite3_bind_blob64(m_Statement, index, size == 0 ? &kEmpty : data, size, SQLITE_TRANSIENT);
}

bool Statement::Step(ErrorCode& error) {
  error = m_PrepareError;
  if (error != kErrSuccess) return false;
  const int rc = sqlite3_step(m_Statement);
  if (rc == SQLITE_ROW) return true;
  error = rc == SQLITE_DONE ? kErrSuccess : m_Db.ErrorFrom(rc);
  return false;
}

ErrorCode Statement::Run() {
  ErrorCode error = kErrSuccess;
  while (Step(error)) {
  }
  return error;
}

std::int64_t Statement::ColumnInt(int index) const { return sqlite3_column_int64(m_Statement, index); }

std::u16string Statement::ColumnName(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_Statement, index));
  const int size = sqlite3_column_bytes(m_Statement, index);
  if (text == nullptr) return {};
  return Utf8ToUtf16(std::string_view(text, static_cast<std::size_t>(size)));
}

std::string Statement::ColumnText(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_Statement, index));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_Statement, index)));
}

std::vector<std::uint8_t> Statement::ColumnBlob(int index) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_Statement, index));
  const int size = sqlite3_column_bytes(m_Statement, index);
  if (data == nullptr || size <= 0) return {};
  return std::vector<std::uint8_t>(data, data + size);
}

Transaction::Transaction(const HiveDatabase& db, Kind kind) : m_Db(db) {
  const int rc = sqlite3_exec(db.Handle(), kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr,
                              nullptr);
  m_BeginError = db.ErrorFrom(rc);
  m_Open = rc == SQLITE_OK;
}

Transaction::~Transaction() {
  if (m_Open) sqlite3_exec(m_Db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

ErrorCode Transaction::Commit() {
  if (!m_Open) return m_BeginError != kErrSuccess ? m_BeginError : kErrInvalidParameter;
  const int rc = sqlite3_exec(m_Db.Handle(), "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return m_Db.ErrorFrom(rc);  // still open: the destructor rolls back
  m_Open = false;
  return kErrSuccess;
}

ErrorCode FindKey(const HiveDatabase& db, const std::vector<std::u16string>& names, std::int64_t& id) {
  id = kRootKeyId;
  if (names.empty()) return kErrSuccess;
  if (!db.HasTables()) return kErrFileNotFound;
  for (const std::u16string& name : names) {
    Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2 COLLATE REGCASE");
    find.BindInt(1, id);
    find.BindName(2, name);
    ErrorCode error = kErrSuccess;
    if (!find.Step(error)) return error != kErrSuccess ? error : kErrFileNotFound;
    id = find.ColumnInt(0);
  }
  return kErrSuccess;
}

ErrorCode CheckKeyExists(const HiveDatabase& db, std::int64_t id) {
  if (id == kRootKeyId) return kErrSuccess;
  if (!db.HasTables()) return kErrKeyDeleted;
  Statement find(db, "SELECT 1 FROM keys WHERE id = ?1");
  find.BindInt(1, id);
  ErrorCode error = kErrSuccess;
  if (find.Step(error)) return kErrSuccess;
  return error != kErrSuccess ? error : kErrKeyDeleted;
}

}  // namespace tnv::platform::registry_posix
