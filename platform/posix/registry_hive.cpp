#include "platform/posix/registry_hive.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/errno_map.h"
#include "platform/posix/missing_name.h"
#include "platform/text.h"
#include "platform/user_identity.h"

namespace tnv::platform::registry_posix {
namespace {

constexpr unsigned kMachineFolderMode = 0755;
constexpr unsigned kMachineFileMode = 0644;  // every user reads the machine defaults
constexpr unsigned kUserFolderMode = 0700;
constexpr unsigned kUserFileMode = 0600;

}  // namespace

std::string RegistryDirOverride() {
  const char* value = std::getenv("TARNVELL_REGISTRY_DIR");
  if (value == nullptr || *value == '\0') return {};
  std::string dir(value);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

namespace {

// A SID used as a file name must be exactly that: "S-" and then digits and
// dashes, so that no SID read from outside can name a path elsewhere.
bool IsPlainSid(std::u16string_view sid) {
  if (sid.size() < 3 || sid.size() > 184 || AsciiUpper(sid[0]) != u'S' || sid[1] != u'-') return false;
  for (char16_t c : sid.substr(2)) {
    if (!(c == u'-' || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The hive of a user SID below TARNVELL_REGISTRY_DIR. A SID is loaded when it
// names a user of this machine or when its hive file is already there.
// The process's own hive is always loaded.
ErrorCode LocateOverrideUserHive(const std::string& dir, std::u16string_view sid, bool own, HiveLocation& location) {
  UserAccount account;
  const bool isUser = own || LookupAccountBySid(sid, account) == kErrSuccess;
  if (own) account.m_Sid = sid;
  if (!isUser && !IsPlainSid(sid)) return kErrFileNotFound;
  std::u16string fileSid = isUser ? account.m_Sid : std::u16string(sid);
  fileSid[0] = u'S';
  location.m_Folders = {dir, dir + "/users"};
  location.m_FolderMode = kMachineFolderMode;
  location.m_File = dir + "/users/" + Utf16ToUtf8(fileSid) + ".db";
  location.m_FileMode = kUserFileMode;
  if (isUser && !own && ::geteuid() == 0 && account.m_Uid != 0) {
    location.m_GiveToOwner = true;
    location.m_OwnerUid = account.m_Uid;
    location.m_OwnerGid = account.m_Gid;
  }
  if (!isUser && !FileExists(location.m_File)) return kErrFileNotFound;
  return kErrSuccess;
}

// The hive in the home of the user a SID names.
ErrorCode LocateHomeUserHive(std::u16string_view sid, bool own, HiveLocation& location) {
  UserAccount account;
  std::string home;
  if (LookupAccountBySid(sid, account) == kErrSuccess) {
    home = Utf16ToUtf8(account.m_Home);
  } else if (own) {
    // A process whose user has no passwd entry (a container) still has a home.
    if (const char* env = std::getenv("HOME")) home = env;
    account.m_Uid = static_cast<std::uint32_t>(::geteuid());
    account.m_Gid = static_cast<std::uint32_t>(::getegid());
  } else {
    return kErrFileNotFound;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty() || home[0] != '/' || home == "/") return kErrFileNotFound;

  location.m_Folders = {home + "/.config", home + "/.config/tarnvell"};
  location.m_FolderMode = kUserFolderMode;
  location.m_File = home + "/.config/tarnvell/user.db";
  location.m_FileMode = kUserFileMode;
  if (::geteuid() == 0 && account.m_Uid != 0) {
    location.m_ActAsOwner = true;
    location.m_OwnerUid = account.m_Uid;
    location.m_OwnerGid = account.m_Gid;
  }
  return kErrSuccess;
}

ErrorCode LocateUserHive(std::u16string_view sid, HiveLocation& location) {
  const std::u16string ownSid = CurrentUserSid();
  const bool own = EqualsAsciiNoCase(sid, ownSid);
  const std::string dir = RegistryDirOverride();
  return dir.empty() ? LocateHomeUserHive(own ? ownSid : sid, own, location)
                     : LocateOverrideUserHive(dir, own ? ownSid : sid, own, location);
}

void LocateMachineHive(HiveLocation& location) {
  std::string dir = RegistryDirOverride();
  if (dir.empty()) dir = "/etc/tarnvell";
  location.m_Folders = {dir};
  location.m_FolderMode = kMachineFolderMode;
  location.m_File = dir + "/machine.db";
  location.m_FileMode = kMachineFileMode;
}

// 32-bit programs see the machine's "Software\X" as "Software\Wow6432Node\X".
void RedirectToWow64_32(std::vector<std::u16string>& names) {
  if (names.empty() || !EqualsAsciiNoCase(names[0], u"Software")) return;
  if (names.size() > 1 && EqualsAsciiNoCase(names[1], u"Wow6432Node")) return;
  names.insert(names.begin() + 1, u"Wow6432Node");
}

struct CapabilitySet {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
};

bool ReadCapabilities(CapabilitySet& set) { return ::syscall(SYS_capget, &set.header, set.data) == 0; }

}  // namespace

ErrorCode SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names) {
  names.clear();
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return kErrSuccess;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(u'\\', start);
    const std::u16string_view name = path.substr(start, end == std::u16string_view::npos ? end : end - start);
    if (name.empty()) return kErrBadPathname;
    if (name.size() > kRegistryMaxKeyNameUnits) return kErrInvalidParameter;
    names.emplace_back(name);
    if (end == std::u16string_view::npos) return kErrSuccess;
    start = end + 1;
  }
}

ErrorCode LocateHive(RegistryHive hive, std::u16string_view subKey, RegistryView view, HiveLocation& location,
                     std::vector<std::u16string>& names) {
  location = HiveLocation{};
  if (const ErrorCode error = SplitKeyPath(subKey, names)) return error;
  switch (hive) {
    case RegistryHive::LocalMachine:
      LocateMachineHive(location);
      if (view == RegistryView::Wow64_32) RedirectToWow64_32(names);
      return kErrSuccess;
    case RegistryHive::CurrentUser:
      return LocateUserHive(CurrentUserSid(), location);
    case RegistryHive::Users: {
      if (names.empty()) return kErrInvalidParameter;
      const std::u16string sid = names.front();
      names.erase(names.begin());
      return LocateUserHive(sid, location);
    }
  }
  return kErrInvalidParameter;
}

HiveIdentityScope::HiveIdentityScope(const HiveLocation& location) {
  if (!location.m_ActAsOwner) return;
  // Leaving file-system uid 0 drops the file capabilities from the effective
  // set and coming back raises every permitted one: keep the effective set as
  // it was, whatever the process had chosen.
  CapabilitySet caps;
  if (ReadCapabilities(caps)) {
    m_SavedCapabilities[0] = caps.data[0].effective;
    m_SavedCapabilities[1] = caps.data[1].effective;
    m_CapabilitiesSaved = true;
  }
  m_SavedGid = static_cast<std::uint32_t>(::setfsgid(static_cast<gid_t>(location.m_OwnerGid)));
  m_SavedUid = static_cast<std::uint32_t>(::setfsuid(static_cast<uid_t>(location.m_OwnerUid)));
  m_Switched = true;
}

HiveIdentityScope::~HiveIdentityScope() {
  if (!m_Switched) return;
  ::setfsuid(static_cast<uid_t>(m_SavedUid));
  ::setfsgid(static_cast<gid_t>(m_SavedGid));
  CapabilitySet caps;
  if (m_CapabilitiesSaved && ReadCapabilities(caps)) {
    caps.data[0].effective = m_SavedCapabilities[0];
    caps.data[1].effective = m_SavedCapabilities[1];
    caps.header.pid = 0;
    ::syscall(SYS_capset, &caps.header, caps.data);
  }
}

ErrorCode HiveFileExists(const HiveLocation& location) {
  struct stat st {};
  if (::stat(location.m_File.c_str(), &st) != 0) return Win32ErrorFromErrno(errno);
  return S_ISREG(st.st_mode) ? kErrSuccess : kErrBadDb;
}

ErrorCode CreateHiveFile(const HiveLocation& location) {
  for (const std::string& folder : location.m_Folders) {
    if (::mkdir(folder.c_str(), location.m_FolderMode) == 0) continue;
    if (errno == EEXIST) {
      struct stat st {};
      if (::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return kErrDirectory;
      continue;
    }
    if (errno == ENOTDIR) return kErrDirectory;  // a file where a folder should be
    return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  }
  const int fd = ::open(location.m_File.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(location.m_FileMode));
  if (fd < 0) {
    // Another process may have made it a moment ago; the database takes it
    // from there.
    if (errno == EEXIST) return kErrSuccess;
    return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  }
  // The mode asked for, whatever the umask: the machine defaults must stay
  // readable by every user, a user's hive by its owner only.
  int result = ::fchmod(fd, static_cast<mode_t>(location.m_FileMode));
  if (result == 0 && location.m_GiveToOwner) {
    result = ::fchown(fd, static_cast<uid_t>(location.m_OwnerUid), static_cast<gid_t>(location.m_OwnerGid));
  }
  const int savedErrno = errno;
  ::close(fd);
  if (result == 0) return kErrSuccess;
  // Half made, a hive of the wrong owner or mode would stay for good.
  ::unlink(location.m_File.c_str());
  return Win32ErrorFromErrno(savedErrno);
}

}  // namespace tnv::platform::registry_posix

namespace tnv::platform {

ErrorCode RegistryFolderFault(std::u16string& folder) {
  const std::string dir = registry_posix::RegistryDirOverride();
  folder = Utf8ToUtf16(dir);
  if (dir.empty()) return kErrSuccess;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? kErrSuccess : kErrDirectory;
  if (errno == ENOTDIR) return kErrDirectory;  // a file on the way
  const std::string parent = ParentOf(dir);
  if (::stat(parent.c_str(), &st) != 0) return kErrPathNotFound;
  return S_ISDIR(st.st_mode) ? kErrSuccess : kErrDirectory;
}

}  // namespace tnv::platform
