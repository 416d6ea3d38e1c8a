#include "platform/volumes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/directory_handle.h"
#include "platform/file.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/missing_name.h"
#include "platform/posix/native_path.h"
#include "platform/posix/mount_table.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

[[nodiscard]] ErrorCode ErrorOf(int error, const std::string& nativePath) {
  return error == ENOENT ? MissingNameError(nativePath) : Win32ErrorFromErrno(error);
}

bool IsMountRoot(const struct statx& stx) {
  return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// The mount id that `nativePath` reaches now, or 0.
std::uint64_t MountIdAt(const std::string& nativePath) {
  struct statx stx {};
  if (::statx(AT_FDCWD, nativePath.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) != 0) return 0;
  return (stx.stx_mask & STATX_MNT_ID) != 0 ? stx.stx_mnt_id : 0;
}

// A directory holds nothing but "." and "..".
bool IsEmptyDirectory(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

std::string FdPath(const FileHandle& handle) { return "/proc/self/fd/" + std::to_string(handle.Native()); }

// Mount-point directories arrive with a trailing separator; on Linux a
// trailing '/' would make the kernel follow a link at the name, which the
// mount-point calls must never do.
std::string MountPointName(std::u16string_view directory) {
  std::string native = Utf16ToUtf8(directory);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

// The same directory of the same file system: binding one reproduces the other.
bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The name of exactly the tree mounted at `mountPoint` (mount `mountId`):
// where its file system is reachable by a mount of an enclosing folder (its
// root first), that path and the folders down to the mounted one; otherwise
// the mount point itself. Never the file system's root when the mount binds
// one of its folders: a mount made from the name shows what the source
// mount shows.
ErrorCode MountedTreeName(const std::string& mountPoint, std::uint64_t mountId, const std::vector<MountEntry>& table,
                          std::u16string& name) {
  const MountEntry* own = nullptr;
  for (const MountEntry& entry : table)
    if (entry.m_MountId == mountId) own = &entry;
  if (own == nullptr) return kErrInvalidParameter;
  for (const bool wantRoot : {true, false}) {
    for (const MountEntry& entry : table) {
      if (entry.m_Major != own->m_Major || entry.m_Minor != own->m_Minor) continue;
      if ((entry.m_Root == "/") != wantRoot) continue;
      std::string rest;
      if (!RelativeToMountPoint(own->m_Root, entry.m_Root, rest)) continue;
      if (MountIdAt(entry.m_MountPoint) != entry.m_MountId) continue;
      std::string candidate = entry.m_MountPoint;
      if (!rest.empty()) {
        if (candidate.back() != '/') candidate.push_back('/');
        candidate += rest;
      }
      if (!SameDirectory(candidate, mountPoint)) continue;  // a folder on the way is covered by another mount
      name = Utf8ToUtf16(candidate);
      return kErrSuccess;
    }
  }
  name = Utf8ToUtf16(mountPoint);
  return kErrSuccess;
}

}  // namespace

ErrorCode VolumeNameForPath(std::u16string_view path, std::u16string& name) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  struct statx stx {};
  if (::statx(AT_FDCWD, native.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &stx) != 0) {
    return ErrorOf(errno, native);
  }
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  std::vector<MountEntry> table;
  if (!ReadMountTable(table)) return kErrNotSupported;
  const std::uint64_t ownMount = (stx.stx_mask & STATX_MNT_ID) != 0 ? stx.stx_mnt_id : 0;
  if (IsMountRoot(stx)) return MountedTreeName(native, ownMount, table, name);

  // Where the file system's root is mounted and still reachable under that
  // path (not covered by a later mount), that path names the volume; the
  // mounts of one of its folders come after.
  for (const bool wantRoot : {true, false}) {
    for (const MountEntry& entry : table) {
      if (entry.m_Major != stx.stx_dev_major || entry.m_Minor != stx.stx_dev_minor) continue;
      if ((entry.m_Root == "/") != wantRoot) continue;
      if (MountIdAt(entry.m_MountPoint) != entry.m_MountId) continue;
      name = Utf8ToUtf16(entry.m_MountPoint);
      return kErrSuccess;
    }
  }
  for (const MountEntry& entry : table) {
    if (entry.m_MountId == ownMount) {
      name = Utf8ToUtf16(entry.m_MountPoint);
      return kErrSuccess;
    }
  }
  return kErrInvalidParameter;
}

namespace {

// Binds the tree `volumeName` names onto the open directory `target`: the
// mount goes to the descriptor, never through a name that could be swapped
// meanwhile. A mount root or a directory with items is refused.
ErrorCode BindVolumeOnto(std::u16string_view volumeName, const FileHandle& target) {
  struct statx stx {};
  if (::statx(static_cast<int>(target.Native()), "", AT_EMPTY_PATH, STATX_TYPE, &stx) != 0) {
    return Win32ErrorFromErrno(errno);
  }
  if (IsMountRoot(stx) || !IsEmptyDirectory(static_cast<int>(target.Native()))) return kErrDirNotEmpty;
  const std::string nativeVolume = Utf16ToUtf8(volumeName);
  FileHandle source(::open(nativeVolume.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!source.IsOpen()) return ErrorOf(errno, nativeVolume);
  if (::mount(FdPath(source).c_str(), FdPath(target).c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Win32ErrorFromErrno(errno);
  }
  return kErrSuccess;
}

}  // namespace

ErrorCode MountVolume(std::u16string_view volumeName, std::u16string_view directory) {
  if (HasUnpairedSurrogate(directory) || HasUnpairedSurrogate(volumeName)) return kErrInvalidName;
  const std::string nativeDirectory = MountPointName(directory);
  struct stat st {};
  if (::lstat(nativeDirectory.c_str(), &st) != 0) return ErrorOf(errno, nativeDirectory);
  if (!S_ISDIR(st.st_mode)) return kErrDirectory;

  // Mount on the very directory that was checked, never through a link that
  // could be swapped in between: the mount goes to the open descriptor.
  FileHandle target(::open(nativeDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!target.IsOpen()) return errno == ELOOP ? kErrDirectory : ErrorOf(errno, nativeDirectory);

  return BindVolumeOnto(volumeName, target);
}

ErrorCode MountVolumeAt(std::u16string_view volumeName, const DirectoryHandle& parent, std::u16string_view name) {
  if (!parent.IsOpen()) return kErrInvalidHandle;
  if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string_view::npos)
    return kErrInvalidName;
  if (HasUnpairedSurrogate(name) || HasUnpairedSurrogate(volumeName)) return kErrInvalidName;
  // The directory that the handle's folder holds under the name, never a link
  // there: the mount lands on the descriptor opened here.
  const std::string nativeName = Utf16ToUtf8(name);
  FileHandle target(::openat(static_cast<int>(parent.Native()), nativeName.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!target.IsOpen()) {
    if (errno == ENOENT) return kErrFileNotFound;
    return errno == ELOOP || errno == ENOTDIR ? kErrDirectory : Win32ErrorFromErrno(errno);
  }
  return BindVolumeOnto(volumeName, target);
}

ErrorCode UnmountVolumeAt(const DirectoryHandle& parent, std::u16string_view name) {
  if (!parent.IsOpen()) return kErrInvalidHandle;
  if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string_view::npos)
    return kErrInvalidName;
  // The parent's own descriptor, then the name, which the calls below never
  // follow.
  const std::string native = "/proc/self/fd/" + std::to_string(parent.Native()) + "/" + Utf16ToUtf8(name);
  struct statx stx {};
  if (::statx(AT_FDCWD, native.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &stx) != 0) {
    return Win32ErrorFromErrno(errno);
  }
  if (!S_ISDIR(stx.stx_mode) || !IsMountRoot(stx)) return kErrNotAReparsePoint;
  if (::umount2(native.c_str(), UMOUNT_NOFOLLOW) != 0) {
    return errno == EINVAL ? kErrNotAReparsePoint : Win32ErrorFromErrno(errno);
  }
  return kErrSuccess;
}

ErrorCode UnmountVolume(std::u16string_view directory) {
  if (HasUnpairedSurrogate(directory)) return kErrInvalidName;
  const std::string native = MountPointName(directory);
  struct statx stx {};
  if (::statx(AT_FDCWD, native.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &stx) != 0) {
    return ErrorOf(errno, native);
  }
  if (!S_ISDIR(stx.stx_mode) || !IsMountRoot(stx)) return kErrNotAReparsePoint;
  if (::umount2(native.c_str(), UMOUNT_NOFOLLOW) != 0) {
    return errno == EINVAL ? kErrNotAReparsePoint : Win32ErrorFromErrno(errno);
  }
  return kErrSuccess;
}

ErrorCode VolumeOfNearestExisting(std::u16string_view path, std::uint64_t& volume) {
  std::string native = Utf16ToUtf8(path);
  for (;;) {
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0) {
      volume = static_cast<std::uint64_t>(st.st_dev);
      return kErrSuccess;
    }
    if (errno != ENOENT && errno != ENOTDIR) return Win32ErrorFromErrno(errno);
    const std::string parent = ParentOf(native);
    if (parent == native) return kErrPathNotFound;
    native = parent;
  }
}

ErrorCode RealPath(std::u16string_view path, std::u16string& out) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.c_str(), nullptr), &std::free);
  if (!real) return ErrorOf(errno, native);
  out = Utf8ToUtf16(real.get());
  return kErrSuccess;
}

}  // namespace tnv::platform
