// One hive's SQLite database: the connection, its statements and
// transactions, and the translation of SQLite results into Win32 codes.
//
// Tables: keys(id, parent, name) with id 0 standing for the hive's root, and
// vals(key, name, type, data). Names keep their case and compare as the
// Windows registry compares them, each UTF-16 unit upper-cased (the REGCASE
// collation; every statement that compares names says COLLATE REGCASE, so
// that a hive not yet carried over from the ASCII-only NOCASE of old answers
// the same). A writable connection carries such a hive over on opening.
// A hive that fails SQLite's quick check is refused (1009) on opening.
// Several processes may write one hive at once: every write is one IMMEDIATE
// transaction, and a writer that finds the database locked waits for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tnv::platform::registry_posix {

inline constexpr std::int64_t kRootKeyId = 0;

class HiveDatabase {
 public:
  HiveDatabase() = default;
  ~HiveDatabase();
  HiveDatabase(const HiveDatabase&) = delete;
  HiveDatabase& operator=(const HiveDatabase&) = delete;

  // Opens an existing database file without following a link at its name.
  // A writable connection makes sure the tables exist in their current form;
  // a read-only one on a database without tables sees an empty hive. 5 when
  // writing was asked for and the file may not be written, 1009 when the
  // file is no database or a damaged one.
  ErrorCode Open(const std::string& file, bool writable);
  void Close();

  sqlite3* Handle() const { return m_Db; }
  bool HasTables() const { return m_HasTables; }

  // The Win32 code for an SQLite result on this connection.
  ErrorCode ErrorFrom(int sqliteResult) const;

 private:
  ErrorCode CreateTables();
  ErrorCode CheckIntegrity() const;
  ErrorCode SchemaVersion(int& version) const;
  ErrorCode SetSchemaVersion();
  ErrorCode MigrateNames();
  sqlite3* m_Db = nullptr;
  bool m_HasTables = false;
};

// A prepared statement, finalized on every path.
class Statement {
 public:
  Statement(const HiveDatabase& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  ErrorCode PrepareError() const { return m_PrepareError; }
  void BindInt(int index, std::int64_t value);
  // Names travel as UTF-8 (surrogate-escaped bytes kept as they are).
  void BindName(int index, std::u16string_view name);
  void BindBlob(int index, const void* data, std::size_t size);

  // True while a row is there; `error` is 0 at the end, else the failure.
  bool Step(ErrorCode& error);
  // Runs a statement that returns no rows.
  ErrorCode Run();

  std::int64_t ColumnInt(int index) const;
  std::u16string ColumnName(int index) const;
  std::string ColumnText(int index) const;
  std::vector<std::uint8_t> ColumnBlob(int index) const;

 private:
  const HiveDatabase& m_Db;
  sqlite3_stmt* m_Statement = nullptr;
  ErrorCode m_PrepareError = kErrSuccess;
};

// A transaction that rolls back unless committed. Writers take the write
// lock at the start (IMMEDIATE), so that no two writers ever wait for each
// other's read locks.
class Transaction {
 public:
  enum class Kind { Read, Write };
  Transaction(const HiveDatabase& db, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  ErrorCode BeginError() const { return m_BeginError; }
  ErrorCode Commit();

 private:
  const HiveDatabase& m_Db;
  ErrorCode m_BeginError = kErrSuccess;
  bool m_Open = false;
};

// The id of the key at `names` below the root, or 2.
ErrorCode FindKey(const HiveDatabase& db, const std::vector<std::u16string>& names, std::int64_t& id);
// 0 when key `id` still exists, 1018 when it was deleted.
ErrorCode CheckKeyExists(const HiveDatabase& db, std::int64_t id);

}  // namespace tnv::platform::registry_posix
