// The settings store on Linux: keys and values in one SQLite database per
// hive (see registry_hive.h for where, registry_database.h for how).
#include "platform/registry.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/registry_database.h"
#include "platform/posix/registry_hive.h"

namespace tnv::platform {

using registry_posix::CheckKeyExists;
using registry_posix::FindKey;
using registry_posix::HiveDatabase;
using registry_posix::HiveIdentityScope;
using registry_posix::HiveLocation;
using registry_posix::kRootKeyId;
using registry_posix::Statement;
using registry_posix::Transaction;

// Keeps registry keys and values as rows in SQLite, giving each open key its own connection, row
// id and write permission. Opening finds or creates the path one name at a time from the root and
// hands the result to the caller's key object. Reads and writes on an open key then share two
// wrappers, which take on the hive owner's identity, begin a transaction and check that the key
// still exists before running the operation's own statement. Deleting a tree needs no open key and
// uses a short-lived connection instead.
struct RegistryKey::Native {
  // Kept after opening because each later transaction, and the close, takes on the owner's
  // identity from it again.
  HiveLocation m_Location;
  HiveDatabase m_Db;
  // Looked up once, at opening. Ids are never reused, so if the key is deleted and made again
  // under the same name, this handle reports kErrKeyDeleted and does not reach the new key.
  std::int64_t m_Id = kRootKeyId;
  bool m_Writable = false;
};

namespace {

// Runs `body` in one read transaction on a key that still exists, as the
// hive's owner. A hive whose tables were never made holds only its root key,
// empty; `atEmptyRoot` is the answer there.
template <typename Body>
ErrorCode ReadKey(const RegistryKey::Native& key, ErrorCode atEmptyRoot, Body&& body) {
  if (!key.m_Db.HasTables()) return key.m_Id == kRootKeyId ? atEmptyRoot : kErrKeyDeleted;
  // Declared before the transaction so that it is destroyed after it: the rollback still runs as
  // the hive's owner.
  HiveIdentityScope identity(key.m_Location);
  // Never committed. The destructor's rollback ends it, which loses nothing because `body` only
  // reads.
  Transaction transaction(key.m_Db, Transaction::Kind::Read);
  if (const ErrorCode error = transaction.BeginError()) return error;
  if (const ErrorCode error = CheckKeyExists(key.m_Db, key.m_Id)) return error;
  return body();
}

// Runs `body` as a single write transaction on a key that still exists:
// another process sees the key as it was or as `body` left it, never a part.
template <typename Body>
ErrorCode WriteKey(RegistryKey::Native& key, Body&& body) {
  if (!key.m_Writable) return kErrAccessDenied;
  HiveIdentityScope identity(key.m_Location);
  Transaction transaction(key.m_Db, Transaction::Kind::Write);
  if (const ErrorCode error = transaction.BeginError()) return error;
  if (const ErrorCode error = CheckKeyExists(key.m_Db, key.m_Id)) return error;
  // A failure in `body` returns before Commit, so the transaction's destructor undoes whatever was
  // written.
  if (const ErrorCode error = body()) return error;
  return transaction.Commit();
}

ErrorCode SetValue(RegistryKey::Native& key, std::u16string_view name, std::uint32_t type, const void* data,
                   std::size_t size) {
  return WriteKey(key, [&] {
    // An existing value keeps its place in the order and the case of its name.
    Statement upsert(key.m_Db,
                     "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.BindInt(1, key.m_Id);
    upsert.BindName(2, name);
    upsert.BindInt(3, type);
    // Null `data` with size 0 is accepted: it is bound as an empty blob, which the NOT NULL column
    // takes.
    upsert.BindBlob(4, data, size);
    return upsert.Run();
  });
}

// Opens the hive's database and finds the key, creating both when `create`.
ErrorCode OpenKey(RegistryHive hive, std::u16string_view subKey, RegistryView view, bool writable, bool create,
                  RegistryKey::Native& key) {
  std::vector<std::u16string> names;
  if (const ErrorCode error = registry_posix::LocateHive(hive, subKey, view, key.m_Location, names)) return error;
  // Must precede the file calls below: where the location asks to act as the owner, new folders
  // and the database file then belong to that user.
  HiveIdentityScope identity(key.m_Location);
  if (create) {
    // The file has to be there first, since Open never creates one. A file that already exists
    // counts as success.
    if (const ErrorCode error = registry_posix::CreateHiveFile(key.m_Location)) return error;
  } else if (const ErrorCode error = registry_posix::HiveFileExists(key.m_Location)) {
    return error;
  }
  if (const ErrorCode error = key.m_Db.Open(key.m_Location.m_File, writable)) return error;
  key.m_Writable = writable;
  // This lookup runs outside a transaction. A key deleted right afterwards is caught by
  // CheckKeyExists on its first use.
  if (!create) return FindKey(key.m_Db, names, key.m_Id);

  // One write lock covers lookups and inserts, so of two processes creating the same path, the
  // second finds the first one's rows.
  Transaction transaction(key.m_Db, Transaction::Kind::Write);
  if (const ErrorCode error = transaction.BeginError()) return error;
  key.m_Id = kRootKeyId;
  // In a new hive, "Software\App" inserts "Software" with parent 0 and gets id 1, then "App" with
  // parent 1 and gets id 2. Names already present are only stepped through.
  for (const std::u16string& name : names) {
    Statement find(key.m_Db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2 COLLATE REGCASE");
    find.BindInt(1, key.m_Id);
    find.BindName(2, name);
    ErrorCode error = kErrSuccess;
    if (find.Step(error)) {
      key.m_Id = find.ColumnInt(0);
      continue;
    }
    // Step returns false both at the end of the rows and on failure; only a clean end means that
    // the name is missing and may be inserted.
    if (error != kErrSuccess) return error;
    Statement insert(key.m_Db, "INSERT INTO keys(parent, name) VALUES(?1, ?2) RETURNING id");
    insert.BindInt(1, key.m_Id);
    insert.BindName(2, name);
    if (!insert.Step(error)) return error != kErrSuccess ? error : kErrGenFailure;
    key.m_Id = insert.ColumnInt(0);
  }
  return transaction.Commit();
}

// Runs `sql`, which names the key `id` and all keys below it as `tree`.
ErrorCode RunOverKeyTree(const HiveDatabase& db, std::int64_t id, const char* sql) {
  // Starts from `id` itself and adds the children of each key found. With key 2 under 1 and key 3
  // under 2, id 1 yields 1, 2 and 3.
  const std::string withTree = std::string("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                                           " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ") +
                               sql;
  Statement statement(db, withTree.c_str());
  statement.BindInt(1, id);
  return statement.Run();
}

// Gives `out` the key that OpenKey opens or creates; on failure `out` stays
// empty and the database is closed as the hive's owner.
ErrorCode OpenNative(RegistryHive hive, std::u16string_view subKey, RegistryView view, bool writable, bool create,
                     std::unique_ptr<RegistryKey::Native>& out) {
  auto key = std::make_unique<RegistryKey::Native>();
  const ErrorCode error = OpenKey(hive, subKey, view, writable, create, *key);
  if (error != kErrSuccess) {
    // OpenKey's own identity scope ended when it returned, so the owner's identity is taken on
    // again for the close.
    HiveIdentityScope identity(key->m_Location);
    key->m_Db.Close();
    return error;
  }
  out = std::move(key);
  return kErrSuccess;
}

}  // namespace

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() { Close(); }
RegistryKey::RegistryKey(RegistryKey&& other) noexcept = default;

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    // Closes explicitly, because letting the pointer assignment destroy the old Native would close
    // its database without the owner's identity.
    Close();
    m_Native = std::move(other.m_Native);
  }
  return *this;
}

void RegistryKey::Close() {
  // Makes a repeated close, or closing a key that was moved from, do nothing.
  if (m_Native == nullptr) return;
  {
    HiveIdentityScope identity(m_Native->m_Location);
    m_Native->m_Db.Close();
  }
  m_Native.reset();
}

// `size` is the buffer's capacity on entry and the stored length on return. Both `type` and `size`
// are also set with kErrMoreData, but stay untouched when the value is not found.
ErrorCode RegistryKey::QueryValue(std::u16string_view name, std::uint32_t& type, void* data,
                                  std::uint32_t& size) const {
  if (m_Native == nullptr) return kErrInvalidHandle;
  const Native& key = *m_Native;
  return ReadKey(key, kErrFileNotFound, [&] {
    Statement find(key.m_Db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2 COLLATE REGCASE");
    find.BindInt(1, key.m_Id);
    find.BindName(2, name);
    ErrorCode error = kErrSuccess;
    if (!find.Step(error)) return error != kErrSuccess ? error : kErrFileNotFound;
    const std::vector<std::uint8_t> bytes = find.ColumnBlob(1);
    const auto stored = static_cast<std::uint32_t>(bytes.size());
    type = static_cast<std::uint32_t>(find.ColumnInt(0));
    // A pure size query. For a stored DWORD, null with size 0 succeeds and gives 4; a 2-byte
    // buffer gets kErrMoreData and 4 with nothing copied; an 8-byte buffer receives 4 bytes and
    // size becomes 4.
    if (data == nullptr && size == 0) {
      size = stored;
      return kErrSuccess;
    }
    if (data == nullptr || stored > size) {
      size = stored;
      return kErrMoreData;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (stored != 0) std::memcpy(data, bytes.data(), stored);
    size = stored;
    return kErrSuccess;
  });
}

ErrorCode RegistryKey::SetDwordValue(std::u16string_view name, std::uint32_t value) {
  if (m_Native == nullptr) return kErrInvalidHandle;
  // Shifts fix the stored order as little-endian on every host: 0x12345678 becomes 78 56 34 12.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return SetValue(*m_Native, name, kRegDword, bytes, sizeof bytes);
}

ErrorCode RegistryKey::SetStringValue(std::u16string_view name, std::u16string_view text) {
  if (m_Native == nullptr) return kErrInvalidHandle;
  std::vector<std::uint8_t> bytes;
  // Room for the text and its terminator, two bytes per unit, low byte first. "Hi" takes (2 + 1) *
  // 2 = 6 bytes: 48 00 69 00 00 00.
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return SetValue(*m_Native, name, kRegSz, bytes.data(), bytes.size());
}

ErrorCode RegistryKey::DeleteValue(std::u16string_view name) {
  if (m_Native == nullptr) return kErrInvalidHandle;
  Native& key = *m_Native;
  return WriteKey(key, [&] {
    // RETURNING yields a row only if something was deleted, which tells a removed value from a
    // missing one without a separate lookup.
    Statement remove(key.m_Db, "DELETE FROM vals WHERE key = ?1 AND name = ?2 COLLATE REGCASE RETURNING 1");
    remove.BindInt(1, key.m_Id);
    remove.BindName(2, name);
    ErrorCode error = kErrSuccess;
    const bool removed = remove.Step(error);
    if (error != kErrSuccess) return error;
    if (!removed) return kErrFileNotFound;
    return remove.Run();
  });
}

ErrorCode RegistryKey::EnumerateValues(std::vector<RegistryValue>& out) const {
  out.clear();
  if (m_Native == nullptr) return kErrInvalidHandle;
  const Native& key = *m_Native;
  return ReadKey(key, kErrSuccess, [&] {
    // Row order is the order in which values were first written, since SetValue updates an
    // existing row in place.
    Statement list(key.m_Db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
    list.BindInt(1, key.m_Id);
    ErrorCode error = kErrSuccess;
    while (list.Step(error)) {
      RegistryValue value;
      value.m_Name = list.ColumnName(0);
      value.m_Type = static_cast<std::uint32_t>(list.ColumnInt(1));
      value.m_Data = list.ColumnBlob(2);
      out.push_back(std::move(value));
    }
    return error;
  });
}

ErrorCode RegistryKey::EnumerateSubKeys(std::vector<std::u16string>& out) const {
  out.clear();
  if (m_Native == nullptr) return kErrInvalidHandle;
  const Native& key = *m_Native;
  return ReadKey(key, kErrSuccess, [&] {
    // Lists direct children only; deeper keys have another parent id.
    Statement list(key.m_Db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE REGCASE");
    list.BindInt(1, key.m_Id);
    ErrorCode error = kErrSuccess;
    while (list.Step(error)) out.push_back(list.ColumnName(0));
    return error;
  });
}

ErrorCode OpenRegistryKey(RegistryHive hive, std::u16string_view subKey, RegistryAccess access, RegistryView view,
                          RegistryKey& out) {
  // Closing first means that a failed open leaves `out` empty, not still holding its former key.
  // CreateRegistryKey does the same.
  out.Close();
  return OpenNative(hive, subKey, view, access == RegistryAccess::ReadWrite, false, out.m_Native);
}

ErrorCode CreateRegistryKey(RegistryHive hive, std::u16string_view subKey, RegistryView view, RegistryKey& out) {
  out.Close();
  return OpenNative(hive, subKey, view, true, true, out.m_Native);
}

ErrorCode DeleteRegistryKeyTree(RegistryHive hive, std::u16string_view subKey, RegistryView view) {
  RegistryKey::Native key;
  std::vector<std::u16string> names;
  if (const ErrorCode error = registry_posix::LocateHive(hive, subKey, view, key.m_Location, names)) return error;
  // No names are left when the path means the hive itself, such as an empty path or a lone SID
  // under Users. The root has no row and cannot be deleted.
  if (names.empty()) return kErrInvalidParameter;
  HiveIdentityScope identity(key.m_Location);
  if (const ErrorCode error = registry_posix::HiveFileExists(key.m_Location)) return error;
  if (const ErrorCode error = key.m_Db.Open(key.m_Location.m_File, true)) return error;
  ErrorCode result = kErrSuccess;
  {
    // The inner block ends the transaction before Close, because a rollback needs the connection
    // still open.
    Transaction transaction(key.m_Db, Transaction::Kind::Write);
    result = transaction.BeginError();
    std::int64_t id = kRootKeyId;
    if (result == kErrSuccess) result = FindKey(key.m_Db, names, id);
    // Values go first: the tree is worked out from the keys table, so once the keys were gone
    // their values could no longer be found.
    if (result == kErrSuccess) result = RunOverKeyTree(key.m_Db, id, "DELETE FROM vals WHERE key IN tree");
    if (result == kErrSuccess) result = RunOverKeyTree(key.m_Db, id, "DELETE FROM keys WHERE id IN tree");
    if (result == kErrSuccess) result = transaction.Commit();
  }
  // Closed by hand while `identity` is in force; `key` was declared earlier, so its destructor
  // runs only after the identity is restored.
  key.m_Db.Close();
  return result;
}

}  // namespace tnv::platform
