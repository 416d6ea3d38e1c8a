// The deletion's directories on Linux: each opened relative to its parent
// with O_NOFOLLOW | O_DIRECTORY and checked to lie on the parent's file
// system, items removed with unlinkat relative to the open parent. A
// directory swapped for a link between the listing and the open is refused
// by the open; one swapped after it is gone from the name the descent uses.
#include "platform/tree_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/directory_handle.h"
#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// Takes ownership of `fd` whatever the outcome: a failure closes it, a success hands it to the
// directory stream. The three outputs are written only on success, so after a failure the caller's
// object still counts as closed.
[[nodiscard]] ErrorCode Adopt(int fd, TreeDirectory& /*self*/, std::intptr_t& native, std::intptr_t& listing,
                std::uint64_t& device) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Read before close, which may overwrite errno.
    const ErrorCode error = Win32ErrorFromErrno(errno);
    ::close(fd);
    return error;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const ErrorCode error = Win32ErrorFromErrno(errno);
    ::close(fd);
    return error;
  }
  // The number is kept for the *at calls, but the stream owns the descriptor from here on: closing
  // it separately would pull it from under the listing.
  native = fd;
  listing = reinterpret_cast<std::intptr_t>(dir);
  device = st.st_dev;
  return kErrSuccess;
}

}  // namespace

TreeDirectory::~TreeDirectory() { Close(); }

// May be called repeatedly, as -1 marks a closed object. The path and device keep their last
// values.
void TreeDirectory::Close() {
  if (m_Listing != -1) ::closedir(reinterpret_cast<DIR*>(m_Listing));  // closes the descriptor too
  m_Listing = -1;
  m_Native = -1;
}

ErrorCode TreeDirectory::Open(std::u16string_view path) {
  Close();
  // No O_NOFOLLOW here, unlike the two opens below: a link given as the starting path is followed.
  const int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  m_Path.assign(path);
  return Adopt(fd, *this, m_Native, m_Listing, m_Device);
}

ErrorCode TreeDirectory::OpenChild(const TreeDirectory& parent, std::u16string_view name) {
  // `parent` must be another object: closing this one first would lose the descriptor that openat
  // starts from.
  Close();
  const int fd = ::openat(static_cast<int>(parent.m_Native), Utf16ToUtf8(name).c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? kErrDirectory : Win32ErrorFromErrno(errno);
  m_Path = parent.m_Path;
  // "/srv" and "logs" give "/srv/logs"; "/" and "logs" give "/logs", without a doubled separator.
  if (m_Path.empty() || m_Path.back() != u'/') m_Path += u'/';
  m_Path.append(name);
  const ErrorCode error = Adopt(fd, *this, m_Native, m_Listing, m_Device);
  if (error != kErrSuccess) return error;
  if (m_Device != parent.m_Device) {  // a mount appeared here: never entered
    // The stream already owns the descriptor, so Close releases both.
    Close();
    return kErrDirectory;
  }
  return kErrSuccess;
}

ErrorCode TreeDirectory::OpenBelow(const DirectoryHandle& parent, std::u16string_view name) {
  Close();
  if (!parent.IsOpen()) return kErrInvalidHandle;
  // The handle's device is asked for here, to compare with the child's once that is open.
  struct stat above {};
  if (::fstat(static_cast<int>(parent.Native()), &above) != 0) return Win32ErrorFromErrno(errno);
  const int fd = ::openat(static_cast<int>(parent.Native()), Utf16ToUtf8(name).c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? kErrDirectory : Win32ErrorFromErrno(errno);
  m_Path = JoinedPath(parent, name);
  const ErrorCode error = Adopt(fd, *this, m_Native, m_Listing, m_Device);
  if (error != kErrSuccess) return error;
  if (m_Device != static_cast<std::uint64_t>(above.st_dev)) {  // a mount point: never entered
    Close();
    return kErrDirectory;
  }
  return kErrSuccess;
}

bool TreeDirectory::Next(TreeEntry& entry) {
  DIR* dir = reinterpret_cast<DIR*>(m_Listing);
  if (dir == nullptr) return false;
  const int fd = static_cast<int>(m_Native);
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (item == nullptr) return false;
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    // Clears what the previous item left, such as its link text.
    entry = TreeEntry{};
    entry.m_Name = Utf8ToUtf16(name);
    struct statx sx {};
    // Asks by the raw bytes of the name, not by the converted one, and describes a link itself
    // rather than its target.
    if (::statx(fd, item->d_name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_SIZE, &sx) != 0) {
      entry.m_Attributes = 0x80;
      return true;  // gone meanwhile: the removal will say so
    }
    entry.m_Size = sx.stx_size;
    const mode_t type = sx.stx_mode & S_IFMT;
    if (type == S_IFDIR) {
      entry.m_Attributes = 0x10;
      // The mask tells whether the attribute is reported at all. It also reveals a bind mount of
      // the same file system, which the device numbers cannot; these in turn catch a btrfs
      // subvolume, which has its own device without being mounted.
      entry.m_IsMountRoot = ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                             (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) ||
                            sx.stx_dev_major != major(m_Device) || sx.stx_dev_minor != minor(m_Device);
      if (entry.m_IsMountRoot) entry.m_Attributes |= 0x400;
    } else if (type == S_IFLNK) {
      // For a link, statx gives the length of its text as the size.
      entry.m_Size = 0;
      entry.m_Attributes = 0x400;
      std::string text(4096, '\0');
      const ssize_t n = ::readlinkat(fd, item->d_name, text.data(), text.size());
      if (n >= 0) {
        // readlinkat adds no terminator; its return value is the length.
        text.resize(static_cast<std::size_t>(n));
        entry.m_HasLinkText = true;
        entry.m_LinkText = Utf8ToUtf16(text);
        // "/." and "/./srv" are junctions, "/.cache" is not, as its third character is no
        // separator.
        const bool junction = text.size() >= 2 && text[0] == '/' && text[1] == '.' && (text.size() == 2 || text[2] == '/');
        struct stat target {};
        // A junction counts as a directory even when its target is missing; another link only when
        // following it reaches one.
        if (junction || (::fstatat(fd, item->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode)))
          entry.m_Attributes |= 0x10;
      }
    } else {
      entry.m_Attributes = 0x80;
    }
    return true;
  }
}

ErrorCode TreeDirectory::RemoveFile(std::u16string_view name) {
  // Without AT_REMOVEDIR a link goes itself and its target stays, while Linux refuses a directory
  // with EISDIR, reported as access denied like DeleteFileW does.
  if (::unlinkat(static_cast<int>(m_Native), Utf16ToUtf8(name).c_str(), 0) != 0)
    return errno == EISDIR ? kErrAccessDenied : Win32ErrorFromErrno(errno);
  return kErrSuccess;
}

ErrorCode TreeDirectory::RemoveSubdirectory(std::u16string_view name) {
  const std::string native = Utf16ToUtf8(name);
  const int fd = static_cast<int>(m_Native);
  struct stat st {};
  // A directory link goes as the link it is (RemoveDirectoryW removes a
  // junction or directory link itself).
  if (::fstatat(fd, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    if (::unlinkat(fd, native.c_str(), 0) != 0) return Win32ErrorFromErrno(errno);
    return kErrSuccess;
  }
  // Also reached when the status query failed, so that a missing name gets its error from this
  // call. A directory that still holds items is refused, so the contents have to go first.
  if (::unlinkat(fd, native.c_str(), AT_REMOVEDIR) != 0) return Win32ErrorFromErrno(errno);
  return kErrSuccess;
}

}  // namespace tnv::platform
