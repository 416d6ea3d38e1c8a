#include "platform/directory_walk.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/posix/errno_map.h"
#include "platform/posix/file_time.h"
#include "platform/posix/native_path.h"
#include "platform/text.h"

namespace tnv::platform {

namespace {

// The record layout of getdents64 (the C library offers no declaration); the
// NUL-terminated name follows the type byte.
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
};
constexpr std::size_t kDirentNameOffset = offsetof(LinuxDirent64, d_type) + 1;

// Only what the walk uses; the kernel may fill more, but asking for less keeps
// network and fuse file systems from extra work.
constexpr unsigned kStatusMask =
    STATX_TYPE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

// The special-file bits of a file type (0 for a regular file).
std::uint32_t SpecialBits(unsigned type) {
  unsigned kind;
  switch (type) {
    case S_IFIFO: kind = 0; break;
    case S_IFSOCK: kind = 1; break;
    case S_IFCHR: kind = 2; break;
    case S_IFBLK: kind = 3; break;
    default: return 0;
  }
  return kAttrSpecialFile | (kind << kAttrSpecialTypeShift);
}

void FillStatus(const struct statx& sx, ItemStatus& out) {
  const unsigned type = sx.stx_mode & S_IFMT;
  out.m_IsSymlink = type == S_IFLNK;
  out.m_IsMountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  out.m_Size = sx.stx_size;
  out.m_SpecialDevice = 0;
  if (type == S_IFDIR) {
    out.m_Attributes = out.m_IsMountRoot ? (kAttrDirectory | kAttrReparsePoint) : kAttrDirectory;
  } else if (out.m_IsSymlink) {
    out.m_Attributes = kAttrReparsePoint;
  } else if (type == S_IFREG) {
    out.m_Attributes = kAttrNormal;
  } else {
    // A FIFO, socket or device: listed as what it is, with no content.
    out.m_Attributes = kAttrNormal | SpecialBits(type);
    out.m_Size = 0;
    if (type == S_IFCHR || type == S_IFBLK)
      out.m_SpecialDevice = (static_cast<std::uint64_t>(sx.stx_rdev_major) << 32) | sx.stx_rdev_minor;
  }
  if ((sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0 && (sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0)
    out.m_Attributes |= kAttrCompressed;
  out.m_FileId = sx.stx_ino;
  out.m_LinkCount = sx.stx_nlink;
  out.m_LastWriteTime = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  out.m_LastAccessTime = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  out.m_LastWriteBelowUnit = static_cast<std::uint8_t>(NanosecondsBelowUnit(sx.stx_mtime.tv_nsec));
  out.m_LastAccessBelowUnit = static_cast<std::uint8_t>(NanosecondsBelowUnit(sx.stx_atime.tv_nsec));
  out.m_CreationTime = (sx.stx_mask & STATX_BTIME) != 0 ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                        : out.m_LastWriteTime;
  out.m_Device = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
}

// A link that leads to a directory lists as a directory reparse point; so
// does a junction ("/./target") whose target is gone: it stays a junction.
void MarkLinkToDirectory(int dirFd, const char* name, ItemStatus& out) {
  struct statx target;
  if (statx(dirFd, name, AT_STATX_SYNC_AS_STAT, STATX_TYPE, &target) == 0) {
    if ((target.stx_mode & S_IFMT) == S_IFDIR) out.m_Attributes |= kAttrDirectory;
    return;
  }
  char text[3];
  if (readlinkat(dirFd, name, text, sizeof text) == 3 && text[0] == '/' && text[1] == '.' && text[2] == '/')
    out.m_Attributes |= kAttrDirectory;
}

[[nodiscard]] ErrorCode StatusAt(int dirFd, const char* name, int flags, ItemStatus& out) {
  struct statx sx;
  if (statx(dirFd, name, flags | AT_STATX_SYNC_AS_STAT, kStatusMask, &sx) != 0)
    return Win32ErrorFromErrno(errno);
  FillStatus(sx, out);
  if (out.m_IsSymlink) MarkLinkToDirectory(dirFd, name, out);
  return kErrSuccess;
}

// A walk keeps one directory open per level: a tree as deep as the path
// buffer allows needs some 4,000 descriptors, more than the usual soft limit
// of 1024. On EMFILE the soft limit is raised to the hard limit (nothing in
// the process uses select(), which needs descriptors below 1024); true when
// it was raised, so that the open is worth trying again.
bool RaiseOpenFileLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return false;
  limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

int OpenDirectory(int at, const char* name, bool follow) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  int fd = openat(at, name, flags);
  if (fd < 0 && errno == EMFILE && RaiseOpenFileLimit()) fd = openat(at, name, flags);
  return fd;
}

// The first read of a listing takes this much; a directory whose first read
// fills more than half of it gets the large buffer for the rest. Most
// directories of a tree fit the small one, and a deep tree keeps one listing
// per level open.
constexpr std::size_t kFirstReadBytes = 4096;
constexpr std::size_t kLargeReadBytes = 32768;

}  // namespace

std::u16string NativeNameToUtf16(NativeName name) { return Utf8ToUtf16(std::string_view(name.data(), name.size())); }

ErrorCode DirectoryListing::Open(std::u16string_view path, bool follow) {
  Close();
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  m_Fd = OpenDirectory(AT_FDCWD, native.c_str(), follow);
  if (m_Fd < 0) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  return kErrSuccess;
}

ErrorCode DirectoryListing::OpenAt(const DirectoryListing& parent, const char* name, bool follow) {
  Close();
  m_Fd = OpenDirectory(parent.m_Fd, name, follow);
  if (m_Fd < 0) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  return kErrSuccess;
}

void DirectoryListing::Close() {
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
  m_Position = m_End = 0;
  m_AtEnd = false;
  m_First = true;
}

void DirectoryListing::Reserve(std::size_t bytes) {
  if (m_Capacity >= bytes) return;
  m_Records = std::make_unique_for_overwrite<unsigned char[]>(bytes);
  m_Capacity = bytes;
}

bool DirectoryListing::Next(const char*& name, std::size_t& length, ErrorCode& error) {
  error = kErrSuccess;
  for (;;) {
    if (m_Position >= m_End) {
      if (m_AtEnd || m_Fd < 0) return false;
      // A first read that filled more than half of the small buffer is a
      // large directory: the reads after it take the large one.
      Reserve(m_First ? kFirstReadBytes : (m_End > kFirstReadBytes / 2 ? kLargeReadBytes : kFirstReadBytes));
      m_First = false;
      const long got = syscall(SYS_getdents64, m_Fd, m_Records.get(), m_Capacity);
      if (got < 0) {
        error = Win32ErrorFromErrno(errno);
        m_AtEnd = true;
        return false;
      }
      if (got == 0) {
        m_AtEnd = true;
        return false;
      }
      m_Position = 0;
      m_End = static_cast<std::size_t>(got);
    }
    const unsigned char* record = m_Records.get() + m_Position;
    unsigned short recordLength;
    std::memcpy(&recordLength, record + offsetof(LinuxDirent64, d_reclen), sizeof recordLength);
    m_Position += recordLength;
    const char* n = reinterpret_cast<const char*>(record) + kDirentNameOffset;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    name = n;
    length = std::strlen(n);
    return true;
  }
}

ErrorCode DirectoryListing::Status(const char* name, ItemStatus& out) const {
  return StatusAt(m_Fd, name, AT_SYMLINK_NOFOLLOW, out);
}

ErrorCode DirectoryListing::StatusByOpening(const char* name, bool follow, ItemStatus& out) const {
  const int fd = openat(m_Fd, name, O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  struct statx sx;
  const int rc = statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kStatusMask, &sx);
  const int savedErrno = errno;
  ::close(fd);
  if (rc != 0) return Win32ErrorFromErrno(savedErrno);
  FillStatus(sx, out);
  if (out.m_IsSymlink) MarkLinkToDirectory(m_Fd, name, out);
  return kErrSuccess;
}

ErrorCode StatusOfPath(std::u16string_view path, bool follow, ItemStatus& out) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  return StatusAt(AT_FDCWD, native.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, out);
}

ErrorCode ReadSymlinkText(std::u16string_view path, std::u16string& text) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t got = readlink(native.c_str(), buffer.data(), buffer.size());
    if (got < 0) return Win32ErrorFromErrno(errno);
    if (static_cast<std::size_t>(got) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(got));
      text = Utf8ToUtf16(buffer);
      return kErrSuccess;
    }
    buffer.resize(buffer.size() * 4);
  }
}

ErrorCode AbsolutePath(std::u16string_view path, std::u16string& out) {
  std::u16string joined;
  if (path.empty() || path.front() != u'/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return Win32ErrorFromErrno(errno);
    joined = Utf8ToUtf16(cwd);
    joined.push_back(u'/');
  }
  joined.append(path);

  // Resolve "." and ".." per component, as the documented full-path form does
  // (textually: a link on the way is not looked at).
  out.clear();
  std::size_t i = 0;
  while (i < joined.size()) {
    while (i < joined.size() && joined[i] == u'/') ++i;
    std::size_t j = i;
    while (j < joined.size() && joined[j] != u'/') ++j;
    const std::u16string_view part(joined.data() + i, j - i);
    if (part.empty() || part == u".") {
    } else if (part == u"..") {
      const std::size_t slash = out.rfind(u'/');
      out.resize(slash == std::u16string::npos ? 0 : slash);
    } else {
      out.push_back(u'/');
      for (std::size_t k = i; k < j; ++k) out.push_back(joined[k]);
    }
    i = j;
  }
  if (out.empty()) out.push_back(u'/');
  return kErrSuccess;
}

}  // namespace tnv::platform
