// The settings store: the system registry on Windows, one database per hive
// elsewhere. Keys form a tree under three predefined roots; a key holds named,
// typed values. Key paths and value names compare without regard to case as
// the registry folds it (each UTF-16 unit upper-cased, see upper_case.h) and
// keep the case they were created with.
//
// Every operation returns a Win32 error code: 2 for a missing key, value or
// hive, 5 when the key was not opened for writing or the hive may not be
// written, 234 when a value does not fit the caller's byte limit, 1018 when
// the key was deleted while it was open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace tnv::platform {

// The predefined root keys.
enum class RegistryHive { CurrentUser, Users, LocalMachine };

// The value of a predefined root as the system's handle constant
// (HKEY_CURRENT_USER 0x80000001, HKEY_LOCAL_MACHINE 0x80000002, HKEY_USERS
// 0x80000003), as traces show it.
constexpr std::uint32_t PredefinedKeyValue(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::CurrentUser: return 0x80000001u;
    case RegistryHive::LocalMachine: return 0x80000002u;
    case RegistryHive::Users: return 0x80000003u;
  }
  return 0;
}

// The machine hive keeps separate "Software" trees for 64-bit and 32-bit
// programs. Default is the running program's own view; Wow64_32 is the
// 32-bit one (KEY_WOW64_32KEY), whose "Software\X" is the machine's
// "Software\Wow6432Node\X". User hives have one tree for both.
enum class RegistryView { Default, Wow64_32 };

enum class RegistryAccess {
  Read,       // KEY_READ
  ReadWrite,  // KEY_READ | KEY_WRITE
};

// Value types, numbered as the system numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Longest key name (one path component), in UTF-16 units.
inline constexpr std::size_t kRegistryMaxKeyNameUnits = 255;

struct RegistryValue {
  std::u16string m_Name;
  std::uint32_t m_Type = kRegNone;
  std::vector<std::uint8_t> m_Data;  // as stored: REG_DWORD little-endian, REG_SZ UTF-16LE
};

// An open key. Closed when it goes out of scope; move-only.
class RegistryKey {
 public:
  RegistryKey();
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept;
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool IsOpen() const { return m_Native != nullptr; }
  void Close();

  // Reads value `name` into `data`, which holds `size` bytes. On success sets
  // `type` and `size` (the bytes stored). When the value is larger than
  // `size`, returns 234, sets `size` to the bytes needed and leaves `data`
  // untouched. A null `data` with `size` 0 asks only for type and size.
  ErrorCode QueryValue(std::u16string_view name, std::uint32_t& type, void* data, std::uint32_t& size) const;

  // REG_DWORD, stored as 4 bytes.
  ErrorCode SetDwordValue(std::u16string_view name, std::uint32_t value);
  // REG_SZ: the text and a terminating NUL, 2 bytes per unit.
  ErrorCode SetStringValue(std::u16string_view name, std::u16string_view text);

  ErrorCode DeleteValue(std::u16string_view name);

  // The values in the order they were first written.
  ErrorCode EnumerateValues(std::vector<RegistryValue>& out) const;
  // The names of the direct sub keys, in the order of CompareNoCase.
  ErrorCode EnumerateSubKeys(std::vector<std::u16string>& out) const;

  // The backend's state of an open key.
  struct Native;

 private:
  friend ErrorCode OpenRegistryKey(RegistryHive, std::u16string_view, RegistryAccess, RegistryView, RegistryKey&);
  friend ErrorCode CreateRegistryKey(RegistryHive, std::u16string_view, RegistryView, RegistryKey&);
  std::unique_ptr<Native> m_Native;
};

// Opens an existing key. `subKey` is a path of names separated by
// backslashes, relative to `hive`; under RegistryHive::Users its first name
// is the SID of a loaded user hive. Fails with 2 when the key (or the hive)
// does not exist; never creates anything.
ErrorCode OpenRegistryKey(RegistryHive hive, std::u16string_view subKey, RegistryAccess access, RegistryView view,
                          RegistryKey& out);

// Opens a key for reading and writing, creating it and any missing keys on
// the way (REG_OPTION_NON_VOLATILE). Fails with 2 under RegistryHive::Users
// for a SID whose hive is not loaded.
ErrorCode CreateRegistryKey(RegistryHive hive, std::u16string_view subKey, RegistryView view, RegistryKey& out);

// What keeps the settings store from using the folder that the variable
// TARNVELL_REGISTRY_DIR names (Linux): 267 when it names something other than
// a folder, 3 when the folder that would hold it is missing, else 0 (also
// when the variable is unset, and on Windows). `folder` is the name given.
ErrorCode RegistryFolderFault(std::u16string& folder);

// Deletes a key with all its values and sub keys. The root of a hive cannot
// be deleted (87).
ErrorCode DeleteRegistryKeyTree(RegistryHive hive, std::u16string_view subKey, RegistryView view);

}  // namespace tnv::platform
