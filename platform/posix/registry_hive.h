// Where each hive of the settings store lives on Linux, and under whose
// identity its files are touched.
//
//   HKEY_LOCAL_MACHINE   /etc/tarnvell/machine.db
//   HKEY_USERS\<SID>     ~/.config/tarnvell/user.db of the user S-1-22-1-<uid>
//   HKEY_CURRENT_USER    the same, for the process's effective user
//
// With TARNVELL_REGISTRY_DIR set, all hives move below that folder:
// machine.db and users/<SID>.db.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/registry.h"

namespace tnv::platform::registry_posix {

struct HiveLocation {
  std::string m_File;                  // the database
  std::vector<std::string> m_Folders;  // folders to create, outermost first
  unsigned m_FolderMode = 0700;
  unsigned m_FileMode = 0600;
  // Set when a process running as root works on another user's hive in that
  // user's home: its files are then touched with the user's file-system
  // identity, so that they are created as the user's and no link the user
  // placed can make root write elsewhere.
  bool m_ActAsOwner = false;
  // Set when a process running as root makes another user's hive below
  // TARNVELL_REGISTRY_DIR: the new file is given to that user, as the user's
  // own hive in the home would be theirs.
  bool m_GiveToOwner = false;
  std::uint32_t m_OwnerUid = 0;
  std::uint32_t m_OwnerGid = 0;
};

// The folder named by TARNVELL_REGISTRY_DIR, without trailing separators, or
// empty when the variable is unset or empty.
std::string RegistryDirOverride();

// Splits a key path at backslashes into names. A single trailing backslash is
// allowed; an empty name elsewhere is 161 (bad path name), a name longer than
// the system allows is 87.
ErrorCode SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names);

// Finds the hive of `hive` and `subKey` and the key names inside it (for
// HKEY_USERS the SID is taken off the front; in the 32-bit view the machine's
// "Software" gains its "Wow6432Node"). Fails with 2 for a hive that is not
// loaded and with 87 for HKEY_USERS without a SID.
ErrorCode LocateHive(RegistryHive hive, std::u16string_view subKey, RegistryView view, HiveLocation& location,
                     std::vector<std::u16string>& names);

// Switches the calling thread's file-system identity to the hive's owner for
// its lifetime when the location asks for it, and restores it after.
class HiveIdentityScope {
 public:
  explicit HiveIdentityScope(const HiveLocation& location);
  ~HiveIdentityScope();
  HiveIdentityScope(const HiveIdentityScope&) = delete;
  HiveIdentityScope& operator=(const HiveIdentityScope&) = delete;

 private:
  bool m_Switched = false;
  std::uint32_t m_SavedUid = 0;
  std::uint32_t m_SavedGid = 0;
  std::uint32_t m_SavedCapabilities[2] = {0, 0};
  bool m_CapabilitiesSaved = false;
};

// Whether the hive's database exists (2 when not, another code when it cannot
// be told). Call inside a HiveIdentityScope.
ErrorCode HiveFileExists(const HiveLocation& location);

// Creates the hive's folders and an empty database file with the hive's mode
// (and owner, see m_GiveToOwner) when they are missing. 267 when one of the
// folders is something else, 3 when the folder above the first is missing.
// Call inside a HiveIdentityScope.
ErrorCode CreateHiveFile(const HiveLocation& location);

}  // namespace tnv::platform::registry_posix
