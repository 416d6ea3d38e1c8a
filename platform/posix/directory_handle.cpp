// Handle-relative changes on Linux: every call takes the parent's descriptor
// and one name, so the kernel never resolves a path that a user could have
// redirected with a link.
#include "platform/directory_handle.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/file_time.h"
#include "platform/posix/link_text.h"
#include "platform/posix/native_path.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

constexpr char kDosAttributeName[] = "user.DOSATTRIB";

int Fd(const DirectoryHandle& handle) { return static_cast<int>(handle.Native()); }

// The kernel form of one name; 123 for a name that is not one component
// (empty, "." or "..", or holding a separator): such a name would leave the
// parent.
[[nodiscard]] ErrorCode NativeName(std::u16string_view name, std::string& out) {
  if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string_view::npos)
    return kErrInvalidName;
  return NativePath(name, out);
}

// Whether the kernel has openat2; asked once (ENOSYS before 5.6, EINVAL or
// EPERM where a filter refuses it).
std::atomic<int> g_HasOpenat2{-1};

// Opens the folder `name` of `dirFd` without following a link.
int OpenFolderBelow(int dirFd, const std::string& name) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  if (g_HasOpenat2.load(std::memory_order_relaxed) != 0) {
    struct open_how how {};
    how.flags = kFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
    if (fd >= 0) {
      g_HasOpenat2.store(1, std::memory_order_relaxed);
      return static_cast<int>(fd);
    }
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM) return -1;
    g_HasOpenat2.store(0, std::memory_order_relaxed);
  }
  return ::openat(dirFd, name.c_str(), kFlags);
}

// The error of a name that should have been a folder: a link is refused as
// Windows refuses a reparse point it will not resolve, anything else that is
// no folder is a missing path.
[[nodiscard]] ErrorCode FolderError(int error, int dirFd, const std::string& name) {
  if (error == ENOTDIR || error == ELOOP || error == EXDEV) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return kErrCantResolveFilename;
    return kErrPathNotFound;
  }
  // A missing folder on the way is 3, as Windows tells it from a missing name.
  return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
}

bool LinkLeadsToDirectory(int dirFd, const std::string& name) {
  std::string text;
  if (ReadLinkTextAt(dirFd, name, text) && (text == "/." || IsJunctionText(text))) return true;
  struct stat st {};
  return ::fstatat(dirFd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }


// A name nobody else uses in the folder, to build a link beside the one it
// replaces.
std::string SiblingTemporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".tnv-junction-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// Parent and name resolved for one call.
struct At {
  int m_Fd = -1;
  std::string m_Name;
};
[[nodiscard]] ErrorCode Resolve(const DirectoryHandle& parent, std::u16string_view name, At& out) {
  if (!parent.IsOpen()) return kErrInvalidHandle;
  out.m_Fd = Fd(parent);
  return NativeName(name, out.m_Name);
}

}  // namespace

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    Close();
    m_Native = other.m_Native;
    other.m_Native = kInvalid;
    m_Path = std::move(other.m_Path);
    m_HandsDownAccessList.store(other.m_HandsDownAccessList.load());
  }
  return *this;
}

void DirectoryHandle::Close() {
  if (m_Native != kInvalid) ::close(static_cast<int>(m_Native));
  m_Native = kInvalid;
  m_HandsDownAccessList.store(0);
}

bool DirectoryHandle::MayHandDownAccessList() const {
  std::uint8_t known = m_HandsDownAccessList.load();
  if (known == 0) {
    // Only a file system that keeps no ACLs, or a folder without a default
    // one, tells for sure that it hands nothing down.
    const ssize_t size = ::fgetxattr(static_cast<int>(m_Native), "system.posix_acl_default", nullptr, 0);
    const bool none = size == 0 || (size < 0 && (errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP));
    known = none ? 1 : 2;
    m_HandsDownAccessList.store(known);
  }
  return known == 2;
}

ErrorCode DirectoryHandle::OpenRoot(std::u16string_view path) {
  Close();
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  m_Native = fd;
  m_Path.assign(path);
  while (m_Path.size() > 1 && m_Path.back() == u'/') m_Path.pop_back();
  return kErrSuccess;
}

ErrorCode DirectoryHandle::OpenChild(const DirectoryHandle& parent, std::u16string_view name) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  const int fd = OpenFolderBelow(at.m_Fd, at.m_Name);
  if (fd < 0) return FolderError(errno, at.m_Fd, at.m_Name);
  std::u16string path = JoinedPath(parent, name);
  Close();
  m_Native = fd;
  m_Path = std::move(path);
  return kErrSuccess;
}

std::u16string JoinedPath(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path = parent.Path();
  if (path.empty() || path.back() != u'/') path.push_back(u'/');
  path.append(name);
  return path;
}

ErrorCode MakeDirectoryAt(const DirectoryHandle& parent, std::u16string_view name) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  if (::mkdirat(at.m_Fd, at.m_Name.c_str(), 0777) != 0) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  return kErrSuccess;
}

bool NameExistsAt(const DirectoryHandle& parent, std::u16string_view name) {
  At at;
  if (Resolve(parent, name, at) != kErrSuccess) return false;
  struct stat st {};
  return ::fstatat(at.m_Fd, at.m_Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::uint32_t NameAttributesAt(const DirectoryHandle& parent, std::u16string_view name) {
  At at;
  if (Resolve(parent, name, at) != kErrSuccess) return kInvalidAttributes;
  struct stat st {};
  if (::fstatat(at.m_Fd, at.m_Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kInvalidAttributes;
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  if (S_ISLNK(st.st_mode)) {
    attributes |= kAttrReparsePoint;
    if (LinkLeadsToDirectory(at.m_Fd, at.m_Name)) attributes |= kAttrDirectory;
  } else {
    char text[32] = {};
    const std::string item = ProcName(at.m_Fd) + "/" + at.m_Name;
    const ssize_t n = ::lgetxattr(item.c_str(), kDosAttributeName, text, sizeof text - 1);
    unsigned bits = 0;
    if (n > 2 && std::sscanf(text, "0x%x", &bits) == 1) attributes |= bits & kAttrKeptBesideItem;
    const uid_t self = ::geteuid();
    if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && (st.st_mode & S_IWUSR) == 0 && self != 0 &&
        st.st_uid == self)
      attributes |= kAttrReadOnly;
  }
  return attributes == 0 ? kAttrNormal : attributes;
}

ErrorCode SetNameAttributesAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t attributes) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  struct stat st {};
  if (::fstatat(at.m_Fd, at.m_Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Win32ErrorFromErrno(errno);
  if (S_ISLNK(st.st_mode)) return kErrSuccess;  // a link keeps no attributes of its own here
  const std::string item = ProcName(at.m_Fd) + "/" + at.m_Name;
  char text[32] = {};
  const ssize_t n = ::lgetxattr(item.c_str(), kDosAttributeName, text, sizeof text - 1);
  const std::uint32_t wanted = attributes & kAttrKeptBesideItem;
  if (n < 0 && wanted == 0) return kErrSuccess;
  char value[16];
  const int length = std::snprintf(value, sizeof value, "0x%x", wanted);
  if (::lsetxattr(item.c_str(), kDosAttributeName, value, static_cast<std::size_t>(length) + 1, 0) != 0 &&
      errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS && errno != EPERM)
    return Win32ErrorFromErrno(errno);
  return kErrSuccess;
}

ErrorCode QueryFileIdentityAt(const DirectoryHandle& parent, std::u16string_view name, FileIdentity& out) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  struct stat st {};
  if (::fstatat(at.m_Fd, at.m_Name.c_str(), &st, 0) != 0) return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
  out.m_Volume = static_cast<std::uint64_t>(st.st_dev);
  out.m_FileIndex = static_cast<std::uint64_t>(st.st_ino);
  out.m_LinkCount = static_cast<std::uint64_t>(st.st_nlink);
  return kErrSuccess;
}

LinkData ReadLinkDataAt(const DirectoryHandle& parent, std::u16string_view name) {
  LinkData data;
  At at;
  if (Resolve(parent, name, at) != kErrSuccess) return data;
  std::string text;
  if (ReadLinkTextAt(at.m_Fd, at.m_Name, text)) {
    data.m_Form = LinkData::Form::SymbolicLink;
    data.m_Text = Utf8ToUtf16(text);
    return data;
  }
  if (errno != EINVAL) return data;
  struct statx stx {};
  if (::statx(at.m_Fd, at.m_Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &stx) != 0) return data;
  if (S_ISDIR(stx.stx_mode) && (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
    data.m_Form = LinkData::Form::MountRoot;
  return data;
}

ErrorCode RemoveFileAt(const DirectoryHandle& parent, std::u16string_view name) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  if (::unlinkat(at.m_Fd, at.m_Name.c_str(), 0) != 0) return errno == EISDIR ? kErrAccessDenied : Win32ErrorFromErrno(errno);
  return kErrSuccess;
}

ErrorCode RemoveDirectoryAt(const DirectoryHandle& parent, std::u16string_view name) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  struct stat st {};
  if (::fstatat(at.m_Fd, at.m_Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Win32ErrorFromErrno(errno);
  if (S_ISLNK(st.st_mode)) {
    // A junction or a link to a directory goes as a link; its target stays.
    if (!LinkLeadsToDirectory(at.m_Fd, at.m_Name)) return kErrDirectory;
    if (::unlinkat(at.m_Fd, at.m_Name.c_str(), 0) != 0) return Win32ErrorFromErrno(errno);
    return kErrSuccess;
  }
  if (!S_ISDIR(st.st_mode)) return kErrDirectory;
  if (::unlinkat(at.m_Fd, at.m_Name.c_str(), AT_REMOVEDIR) != 0) {
    if (errno == EEXIST) return kErrDirNotEmpty;  // some file systems report a full directory so
    return Win32ErrorFromErrno(errno);
  }
  return kErrSuccess;
}

namespace {

[[nodiscard]] ErrorCode LinkError(int error, int existingFd, const std::string& existing) {
  if (error == ENOENT) {
    // Either the existing file or the new name's folder is missing.
    struct stat st {};
    if (::fstatat(existingFd, existing.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kErrFileNotFound;
    return kErrPathNotFound;
  }
  return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
}

}  // namespace

ErrorCode CreateHardLinkAt(const DirectoryHandle& parent, std::u16string_view name,
                           const DirectoryHandle& existingParent, std::u16string_view existingName) {
  At at;
  At from;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  if (const ErrorCode error = Resolve(existingParent, existingName, from)) return error;
  if (::linkat(from.m_Fd, from.m_Name.c_str(), at.m_Fd, at.m_Name.c_str(), 0) == 0) return kErrSuccess;
  return LinkError(errno, from.m_Fd, from.m_Name);
}

ErrorCode CreateHardLinkAt(const DirectoryHandle& parent, std::u16string_view name, std::u16string_view existingPath) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  std::string existing;
  if (const ErrorCode error = NativePath(existingPath, existing)) return error;
  if (::linkat(AT_FDCWD, existing.c_str(), at.m_Fd, at.m_Name.c_str(), 0) == 0) return kErrSuccess;
  return LinkError(errno, AT_FDCWD, existing);
}

ErrorCode CreateSymbolicLinkAt(const DirectoryHandle& parent, std::u16string_view name, std::u16string_view text,
                               bool /*directory*/, bool /*allowUnprivileged*/) {
  if (text.empty()) return kErrInvalidParameter;  // an empty link text cannot be stored
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  if (::symlinkat(Utf16ToUtf8(text).c_str(), at.m_Fd, at.m_Name.c_str()) != 0)
    return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  return kErrSuccess;
}

ErrorCode WriteSymbolicLinkDataAt(const DirectoryHandle& parent, std::u16string_view name,
                                  std::u16string_view printName, std::u16string_view /*substituteName*/,
                                  std::uint32_t /*flags*/, bool directory) {
  // symlinkat makes the name and its text in one step: a failure leaves
  // nothing behind and an existing name untouched.
  return CreateSymbolicLinkAt(parent, name, printName, directory, true);
}

ErrorCode WriteJunctionAt(const DirectoryHandle& parent, std::u16string_view name, std::u16string_view substituteName,
                          std::u16string_view /*printName*/) {
  if (substituteName.empty()) return kErrInvalidParameter;
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  const std::string text = Utf16ToUtf8(substituteName);
  if (::symlinkat(text.c_str(), at.m_Fd, at.m_Name.c_str()) == 0) return kErrSuccess;
  if (errno != EEXIST) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  struct stat old {};
  if (::fstatat(at.m_Fd, at.m_Name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0)
    return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  if (S_ISLNK(old.st_mode)) {
    std::string current;
    if (!ReadLinkTextAt(at.m_Fd, at.m_Name, current)) return Win32ErrorFromErrno(errno);
    // A junction is re-pointed; a symbolic link is another kind of reparse
    // point, which a junction's data cannot replace.
    if (!IsJunctionText(current)) return kErrReparseTagMismatch;
    // One rename puts the new link in place: the name never goes missing.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string temporary = SiblingTemporaryName();
      if (::symlinkat(text.c_str(), at.m_Fd, temporary.c_str()) != 0) {
        if (errno == EEXIST) continue;
        return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
      }
      (void)::fchownat(at.m_Fd, temporary.c_str(), old.st_uid, old.st_gid,
                       AT_SYMLINK_NOFOLLOW);  // best effort: the new link keeps the old one's owner
      if (::renameat(at.m_Fd, temporary.c_str(), at.m_Fd, at.m_Name.c_str()) != 0) {
        const int error = errno;
        (void)::unlinkat(at.m_Fd, temporary.c_str(), 0);
        return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
      }
      return kErrSuccess;
    }
    return kErrAlreadyExists;
  }
  if (!S_ISDIR(old.st_mode)) return kErrDirectory;
  // An empty directory becomes the junction; a full one refuses its removal.
  if (::unlinkat(at.m_Fd, at.m_Name.c_str(), AT_REMOVEDIR) != 0) {
    if (errno == EEXIST) return kErrDirNotEmpty;
    return Win32ErrorFromErrno(errno);
  }
  if (::symlinkat(text.c_str(), at.m_Fd, at.m_Name.c_str()) != 0) {
    const int error = errno;
    if (::mkdirat(at.m_Fd, at.m_Name.c_str(), old.st_mode & 07777) == 0)
      (void)::fchownat(at.m_Fd, at.m_Name.c_str(), old.st_uid, old.st_gid,
                       AT_SYMLINK_NOFOLLOW);  // best effort: the directory comes back as it was
    return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
  }
  (void)::fchownat(at.m_Fd, at.m_Name.c_str(), old.st_uid, old.st_gid, AT_SYMLINK_NOFOLLOW);  // best effort
  return kErrSuccess;
}

ErrorCode RenameAt(const DirectoryHandle& fromParent, std::u16string_view fromName, const DirectoryHandle& toParent,
                   std::u16string_view toName, bool noReplace) {
  At from;
  At to;
  if (const ErrorCode error = Resolve(fromParent, fromName, from)) return error;
  if (const ErrorCode error = Resolve(toParent, toName, to)) return error;
  if (::renameat2(from.m_Fd, from.m_Name.c_str(), to.m_Fd, to.m_Name.c_str(), noReplace ? RENAME_NOREPLACE : 0) != 0)
    return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  return kErrSuccess;
}

ErrorCode SetItemTimesAt(const DirectoryHandle& parent, std::u16string_view name, const ItemTimes& times,
                         std::uint32_t attributes, bool openReparse) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  const std::uint32_t kept = attributes & kAttrKeptBesideItem;
  if (kept != 0) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "0x%x", kept);
    const std::string item = ProcName(at.m_Fd) + "/" + at.m_Name;
    // Not every file system keeps extended attributes, and a link takes none
    // in the user namespace: the attributes are then not kept.
    (void)::lsetxattr(item.c_str(), kDosAttributeName, text, static_cast<std::size_t>(length), 0);
  }
  const struct timespec values[2] = {TimespecOf(times.m_LastAccessTime, times.m_LastAccessBelowUnit),
                                     TimespecOf(times.m_LastWriteTime, times.m_LastWriteBelowUnit)};
  // Below a folder handle a link is never followed, even where a path-based
  // call would have (`openReparse` clear): its target may lie anywhere.
  (void)openReparse;
  if (::utimensat(at.m_Fd, at.m_Name.c_str(), values, AT_SYMLINK_NOFOLLOW) != 0)
    return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  return kErrSuccess;
}

ErrorCode SetModeAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t mode) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  // The very item looked at: opened without following, changed through its
  // descriptor's name.
  const int fd = ::openat(at.m_Fd, at.m_Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  struct stat st {};
  ErrorCode result = kErrSuccess;
  if (::fstat(fd, &st) != 0) {
    result = Win32ErrorFromErrno(errno);
  } else if (!S_ISLNK(st.st_mode) && ::chmod(ProcName(fd).c_str(), static_cast<mode_t>(mode & 07777)) != 0) {
    result = Win32ErrorFromErrno(errno);
  }
  ::close(fd);
  return result;
}

ErrorCode OpenFolderToOwnerAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t& previousMode) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  // The very folder looked at: opened without following, changed through its
  // descriptor's name.
  const int fd = ::openat(at.m_Fd, at.m_Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  constexpr mode_t kOwnerChanges = S_IWUSR | S_IXUSR;
  struct stat st {};
  ErrorCode result = kErrSuccess;
  if (::fstat(fd, &st) != 0) {
    result = Win32ErrorFromErrno(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    result = kErrDirectory;
  } else if ((st.st_mode & kOwnerChanges) == kOwnerChanges) {
    result = kErrAlreadyExists;
  } else if (::chmod(ProcName(fd).c_str(), (st.st_mode & 07777) | kOwnerChanges) != 0) {
    result = Win32ErrorFromErrno(errno);
  } else {
    previousMode = st.st_mode & 07777;
  }
  ::close(fd);
  return result;
}

ErrorCode SetOwnerAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t user,
                     std::uint32_t group) {
  At at;
  if (const ErrorCode error = Resolve(parent, name, at)) return error;
  if (::fchownat(at.m_Fd, at.m_Name.c_str(), user, group, AT_SYMLINK_NOFOLLOW) != 0) return Win32ErrorFromErrno(errno);
  return kErrSuccess;
}

}  // namespace tnv::platform
