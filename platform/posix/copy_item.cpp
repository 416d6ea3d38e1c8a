// The content copier's operations on Linux.
//
// Items are opened without following a link unless the open asks for what it
// leads to, and never for I/O when they are special files (O_PATH), so that a
// FIFO or device in a tree can never block or disturb a copy. What an O_PATH
// descriptor cannot do itself (change the mode, the times, the extended
// attributes) is done through its /proc/self/fd name, which names the very
// file that was opened; a link is changed by its own name with the calls that
// never follow one (lchown, lsetxattr, utimensat with AT_SYMLINK_NOFOLLOW).
#include "platform/copy_item.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/directory_handle.h"
#include "platform/posix/copy_item_support.h"
#include "platform/posix/native_path.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/file_time.h"
#include "platform/text.h"

namespace tnv::platform {
namespace copy_posix {

ErrorCode FromErrno(ErrnoUse use) { return Win32ErrorFromErrno(errno, use); }

int Fd(const CopyItem& item) { return static_cast<int>(item.m_Native); }

CopyItemKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return CopyItemKind::File;
  if (S_ISDIR(mode)) return CopyItemKind::Directory;
  if (S_ISLNK(mode)) return CopyItemKind::Link;
  return CopyItemKind::Special;
}

std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Where the name-based calls reach the opened item: the link's own name for a
// link (used with the calls that do not follow), the /proc name otherwise.
std::string ItemName(const CopyItem& item) {
  if (item.m_Kind != CopyItemKind::Link) return ProcName(Fd(item));
  if (item.m_Parent == CopyItem::kInvalid) return Utf16ToUtf8(item.m_Path);
  // Its folder's own handle, then the link's name, which the calls on a link
  // never follow: no other folder can be reached this way.
  const std::u16string_view path = item.m_Path;
  const std::size_t slash = path.rfind(u'/');
  return ProcName(static_cast<int>(item.m_Parent)) + "/" +
         Utf16ToUtf8(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

ErrorCode CurrentStatus(const CopyItem& item, struct stat& st) {
  if (!item.m_StatusCurrent) return ::fstat(Fd(item), &st) == 0 ? kErrSuccess : FromErrno();
  st.st_mode = item.m_Mode;
  st.st_uid = item.m_Owner;
  st.st_gid = item.m_Group;
  return kErrSuccess;
}

void RememberStatus(CopyItem& item, const struct stat& st) {
  item.m_Mode = st.st_mode;
  item.m_Owner = st.st_uid;
  item.m_Group = st.st_gid;
  item.m_StatusCurrent = true;
}

bool NoXattrSupport(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// The extended-attribute calls on an open item, picked by how it was opened:
// the descriptor itself, a link by its own name (never followed), anything
// else opened without I/O through its /proc name (followed to the file).
ssize_t ItemGetXattr(const CopyItem& item, const char* name, void* value, std::size_t size) {
  if (!item.m_PathOnly) return ::fgetxattr(Fd(item), name, value, size);
  if (item.m_Kind == CopyItemKind::Link) return ::lgetxattr(ItemName(item).c_str(), name, value, size);
  return ::getxattr(ItemName(item).c_str(), name, value, size);
}
namespace {

// A change of the item's attributes through it makes what it remembered of
// them old.
void ForgetAttributes(const CopyItem& item) {
  item.m_AttributeNamesKnown = false;
  item.m_AttributeNames.clear();
  item.m_SecurityRecord.clear();
}

}  // namespace

int ItemSetXattr(const CopyItem& item, const char* name, const void* value, std::size_t size) {
  ForgetAttributes(item);
  if (!item.m_PathOnly) return ::fsetxattr(Fd(item), name, value, size, 0);
  if (item.m_Kind == CopyItemKind::Link) return ::lsetxattr(ItemName(item).c_str(), name, value, size, 0);
  return ::setxattr(ItemName(item).c_str(), name, value, size, 0);
}
int ItemRemoveXattr(const CopyItem& item, const char* name) {
  ForgetAttributes(item);
  if (!item.m_PathOnly) return ::fremovexattr(Fd(item), name);
  if (item.m_Kind == CopyItemKind::Link) return ::lremovexattr(ItemName(item).c_str(), name);
  return ::removexattr(ItemName(item).c_str(), name);
}
ssize_t ItemListXattr(const CopyItem& item, char* list, std::size_t size) {
  if (!item.m_PathOnly) return ::flistxattr(Fd(item), list, size);
  if (item.m_Kind == CopyItemKind::Link) return ::llistxattr(ItemName(item).c_str(), list, size);
  return ::listxattr(ItemName(item).c_str(), list, size);
}

// The whole name list of an item ("" when it has none or the file system
// keeps none).
bool ListXattrNames(const CopyItem& item, std::string& names) {
  if (item.m_AttributeNamesKnown) {
    names = item.m_AttributeNames;
    return true;
  }
  const auto known = [&] {
    item.m_AttributeNames = names;
    item.m_AttributeNamesKnown = true;
    return true;
  };
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t needed = ItemListXattr(item, nullptr, 0);
    if (needed < 0) {
      names.clear();
      if (NoXattrSupport(errno) || errno == EPERM) return known();
      return false;
    }
    names.resize(static_cast<std::size_t>(needed));
    if (needed == 0) return known();
    const ssize_t got = ItemListXattr(item, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return known();
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

bool ReadXattr(const CopyItem& item, const char* name, std::string& value) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t needed = ItemGetXattr(item, name, nullptr, 0);
    if (needed < 0) return false;
    value.resize(static_cast<std::size_t>(needed));
    if (needed == 0) return true;
    const ssize_t got = ItemGetXattr(item, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// The bits of a `user.DOSATTRIB` text ("0x%x"); false when there is none.
bool ParseDosAttributes(const std::string& text, std::uint32_t& bits) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  std::uint32_t value = 0;
  std::size_t i = 2;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    std::uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else break;
    value = value * 16 + digit;
  }
  if (i == 2) return false;
  bits = value;
  return true;
}

// Reads the stored DOS bits; `exists` tells whether the attribute is there.
std::uint32_t StoredDosBits(const CopyItem& item, bool& exists) {
  std::string text;
  exists = ReadXattr(item, kDosAttributeName, text);
  std::uint32_t bits = 0;
  if (exists && !ParseDosAttributes(text, bits)) bits = 0;
  return bits & kAttrKeptBesideItem;
}

[[nodiscard]] ErrorCode WriteDosBits(const CopyItem& item, std::uint32_t bits) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "0x%x", bits);
  if (ItemSetXattr(item, kDosAttributeName, text, static_cast<std::size_t>(n) + 1) == 0) return kErrSuccess;
  // No place for the bits (a link, a file system without user attributes):
  // attributes are then simply not kept.
  if (NoXattrSupport(errno) || errno == EPERM) return kErrSuccess;
  return FromErrno();
}

std::int64_t FileTimeOf(const struct statx_timestamp& t) {
  return (static_cast<std::int64_t>(t.tv_sec) * 10000000LL) + (t.tv_nsec / 100) + kUnixEpochAsFileTime;
}


// A link whose text is "/." and a path is a junction: always a directory.
bool LinkLeadsToDirectory(int dirFd, const std::string& name) {
  char text[3];
  const ssize_t n = ::readlinkat(dirFd, name.c_str(), text, sizeof text);
  if (n >= 2 && text[0] == '/' && text[1] == '.' && (n == 2 || text[2] == '/')) return true;
  struct stat st {};
  return ::fstatat(dirFd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}
bool LinkLeadsToDirectory(const std::string& path) { return LinkLeadsToDirectory(AT_FDCWD, path); }

uid_t EffectiveUser() {
  return ::geteuid();  // asked each time: a process may change its user
}

bool OwnerMayNotWrite(mode_t mode, uid_t owner) {
  if ((mode & S_IWUSR) != 0) return false;
  const uid_t self = EffectiveUser();
  return self != 0 && owner == self;
}

[[nodiscard]] ErrorCode FinishOpen(int fd, std::u16string_view path, bool pathOnly, CopyItem& out,
                                   int dirFd = AT_FDCWD) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const ErrorCode error = FromErrno();
    ::close(fd);
    return error;
  }
  out.Close();
  out.m_Native = fd;
  out.m_Kind = KindOfMode(st.st_mode);
  out.m_Path.assign(path);
  out.m_PathOnly = pathOnly;
  out.m_Mode = st.st_mode;
  out.m_Size = static_cast<std::uint64_t>(st.st_size);
  out.m_Owner = st.st_uid;
  out.m_Group = st.st_gid;
  out.m_StatusCurrent = true;
  out.m_AttributeNamesKnown = false;
  out.m_AttributeNames.clear();
  out.m_SecurityRecord.clear();
  if (dirFd != AT_FDCWD && out.m_Kind == CopyItemKind::Link) {
    // A link is changed by its name later: through its own folder's handle.
    out.m_Parent = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (out.m_Parent < 0) {
      out.m_Parent = CopyItem::kInvalid;
      const ErrorCode error = FromErrno();
      out.Close();
      return error;
    }
  }
  return kErrSuccess;
}

}  // namespace copy_posix

using namespace copy_posix;

CopyItem& CopyItem::operator=(CopyItem&& other) noexcept {
  if (this != &other) {
    Close();
    m_Native = other.m_Native;
    other.m_Native = kInvalid;
    m_Kind = other.m_Kind;
    m_OpenNote = other.m_OpenNote;
    m_Path = std::move(other.m_Path);
    m_PathOnly = other.m_PathOnly;
    m_Mode = other.m_Mode;
    m_Size = other.m_Size;
    m_Created = other.m_Created;
    m_MayHaveAccessList = other.m_MayHaveAccessList;
    m_Parent = other.m_Parent;
    other.m_Parent = kInvalid;
    m_Owner = other.m_Owner;
    m_Group = other.m_Group;
    m_StatusCurrent = other.m_StatusCurrent;
    m_AttributeNames = std::move(other.m_AttributeNames);
    m_AttributeNamesKnown = other.m_AttributeNamesKnown;
    m_SecurityRecord = std::move(other.m_SecurityRecord);
    other.m_AttributeNamesKnown = false;
    other.m_SecurityRecord.clear();
  }
  return *this;
}

void CopyItem::Close() {
  if (m_Native != kInvalid) ::close(static_cast<int>(m_Native));
  m_Native = kInvalid;
  if (m_Parent != kInvalid) ::close(static_cast<int>(m_Parent));
  m_Parent = kInvalid;
}

namespace {

// The open of the item `name` relative to `dirFd` (AT_FDCWD with a full path
// for an open by path); `path` is the full path the item keeps.
[[nodiscard]] ErrorCode OpenCopyItemIn(int dirFd, const std::string& name, std::u16string_view path,
                                       ItemAccess access, CreationDisposition disposition, OpenOptions options,
                                       CopyItem& out) {
  // Only the content decides how the descriptor is opened: attributes, times,
  // extended attributes and security are reached through any descriptor (or
  // its /proc name), and the kernel checks each change as it is made.
  const bool wantsWrite = HasAny(access, ItemAccess::WriteContent);
  const bool wantsRead = HasAny(access, ItemAccess::ReadContent);
  const bool openReparse = HasAny(options, OpenOptions::LinkItself);
  const bool creates =
      disposition == CreationDisposition::CreateAlways || disposition == CreationDisposition::OpenAlways;
  out.Close();
  out.m_OpenNote = kErrSuccess;
  out.m_Created = false;
  out.m_MayHaveAccessList = true;

  struct stat st {};
  bool exists = ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return FromErrno(ErrnoUse::CreateName);

  if (exists && S_ISLNK(st.st_mode)) {
    if (openReparse) {
      const int fd = ::openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return FromErrno();
      if (creates) out.m_OpenNote = kErrAlreadyExists;
      return FinishOpen(fd, path, true, out, dirFd);
    }
    if (wantsWrite) {
      // Never write through a link: a link at the destination is replaced by
      // the copy, its target never touched. A link to a directory stays (a
      // file cannot replace it, and a directory copy does not follow it).
      if (disposition == CreationDisposition::OpenExisting) return kErrAccessDenied;
      if (LinkLeadsToDirectory(dirFd, name)) return kErrDirectory;
      if (::unlinkat(dirFd, name.c_str(), 0) != 0) return FromErrno();
      exists = false;
    } else if (::fstatat(dirFd, name.c_str(), &st, 0) != 0) {
      return FromErrno();  // a link to nothing
    }
  }

  if (!exists) {
    if (!creates || !wantsWrite) return kErrFileNotFound;
    const int openFlags = (wantsRead ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(dirFd, name.c_str(), openFlags, 0600);
    if (fd < 0) return FromErrno(ErrnoUse::CreateName);
    const ErrorCode error = FinishOpen(fd, path, false, out, dirFd);
    out.m_Created = error == kErrSuccess;
    return error;
  }

  if (creates) out.m_OpenNote = kErrAlreadyExists;
  const int follow = S_ISLNK(st.st_mode) ? 0 : O_NOFOLLOW;  // only a link we decided to follow
  if (S_ISDIR(st.st_mode) && openReparse) {
    struct statx sx {};
    if (::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_TYPE, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
      const int fd = ::openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return FromErrno();
      const ErrorCode error = FinishOpen(fd, path, true, out, dirFd);
      if (error == kErrSuccess) out.m_Kind = CopyItemKind::MountPoint;
      return error;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    // Writing a directory needs backup semantics, as on Windows.
    if (wantsWrite && !HasAny(options, OpenOptions::BackupSemantics)) return kErrAccessDenied;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow);
    if (fd < 0) return FromErrno();
    return FinishOpen(fd, path, false, out, dirFd);
  }
  if (!S_ISREG(st.st_mode)) {
    // A FIFO, socket or device is never opened for I/O.
    if (wantsWrite) return kErrAccessDenied;
    const int fd = ::openat(dirFd, name.c_str(), O_PATH | O_CLOEXEC | follow);
    if (fd < 0) return FromErrno();
    return FinishOpen(fd, path, true, out, dirFd);
  }

  if (!wantsRead && !wantsWrite) {
    const int fd = ::openat(dirFd, name.c_str(), O_PATH | O_CLOEXEC | follow);
    if (fd < 0) return FromErrno();
    return FinishOpen(fd, path, true, out, dirFd);
  }
  int openFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | follow;
  openFlags |= wantsWrite ? (wantsRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (wantsWrite && disposition == CreationDisposition::CreateAlways) openFlags |= O_TRUNC;
  const int fd = ::openat(dirFd, name.c_str(), openFlags);
  if (fd < 0) return FromErrno(ErrnoUse::OpenFile);
  ErrorCode error = FinishOpen(fd, path, false, out, dirFd);
  if (error != kErrSuccess) return error;
  if (out.m_Kind != CopyItemKind::File) {  // swapped between the look and the open
    out.Close();
    return kErrAccessDenied;
  }
  if (wantsWrite) {
    // A destination that says it is read-only (or, for a re-creation, hidden
    // or system) refuses writing, as Windows does.
    bool stored = false;
    const std::uint32_t dos = StoredDosBits(out, stored);
    const std::uint32_t refusing =
        kAttrReadOnly | (disposition == CreationDisposition::CreateAlways ? kAttrHidden | kAttrSystem : 0);
    if ((dos & refusing) != 0) {
      out.Close();
      return kErrAccessDenied;
    }
  }
  // O_NONBLOCK stays: it only kept a FIFO swapped in from blocking the open,
  // and changes nothing for a regular file.
  return kErrSuccess;
}

}  // namespace

ErrorCode OpenCopyItem(std::u16string_view path, ItemAccess access, CreationDisposition disposition,
                       OpenOptions options, CopyItem& out) {
  const std::string name = Utf16ToUtf8(path);
  const std::size_t cut = name.rfind('/');
  if (name.size() < PATH_MAX || cut == std::string::npos || cut == 0)
    return OpenCopyItemIn(AT_FDCWD, name, path, access, disposition, options, out);
  // Longer than the kernel takes a path: the folders on the way are opened
  // one at a time, each followed as the kernel would follow it, and the item
  // relative to the last (a source tree deeper than the path limit).
  int folder = ::open(name[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t position = 0;
  while (folder >= 0 && position < cut) {
    while (position < cut && name[position] == '/') ++position;
    if (position >= cut) break;
    std::size_t end = name.find('/', position);
    if (end == std::string::npos || end > cut) end = cut;
    const int next = ::openat(folder, name.substr(position, end - position).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    ::close(folder);
    folder = next;
    errno = error;
    position = end;
  }
  if (folder < 0) return FromErrno(ErrnoUse::CreateName);
  const ErrorCode result = OpenCopyItemIn(folder, name.substr(cut + 1), path, access, disposition, options, out);
  ::close(folder);
  return result;
}

ErrorCode OpenCopyItemAt(const DirectoryHandle& parent, std::u16string_view name, ItemAccess access,
                         CreationDisposition disposition, OpenOptions options, CopyItem& out) {
  if (!parent.IsOpen()) return kErrInvalidHandle;
  std::string native;
  if (const ErrorCode error = NativePath(name, native)) return error;
  const ErrorCode error = OpenCopyItemIn(static_cast<int>(parent.Native()), native, JoinedPath(parent, name), access,
                                         disposition, options, out);
  if (error == kErrSuccess && out.m_Created) out.m_MayHaveAccessList = parent.MayHandDownAccessList();
  return error;
}

ErrorCode QueryBasicInformation(const CopyItem& item, BasicInformation& out) {
  struct statx sx {};
  if (::statx(Fd(item), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
              STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return FromErrno();
  out = BasicInformation{};
  out.m_CreationTime = (sx.stx_mask & STATX_BTIME) != 0 ? FileTimeOf(sx.stx_btime) : 0;
  out.m_LastAccessTime = FileTimeOf(sx.stx_atime);
  out.m_LastWriteTime = FileTimeOf(sx.stx_mtime);
  out.m_LastAccessBelowUnit = NanosecondsBelowUnit(sx.stx_atime.tv_nsec);
  out.m_LastWriteBelowUnit = NanosecondsBelowUnit(sx.stx_mtime.tv_nsec);
  out.m_ChangeTime = FileTimeOf(sx.stx_ctime);
  out.m_Mode = sx.stx_mode;
  std::uint32_t attributes = 0;
  const mode_t type = sx.stx_mode & S_IFMT;
  if (type == S_IFDIR) attributes |= kAttrDirectory;
  if (type == S_IFLNK) {
    attributes |= kAttrReparsePoint;
    if (LinkLeadsToDirectory(ItemName(item))) attributes |= kAttrDirectory;
  }
  if ((sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) != 0 && (sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0)
    attributes |= kAttrCompressed;
  // Only a file with fewer blocks than its size can have a hole.
  if (type == S_IFREG && !item.m_PathOnly && sx.stx_size > 0 && sx.stx_blocks * 512 < sx.stx_size) {
    const off_t hole = ::lseek(Fd(item), 0, SEEK_HOLE);
    if (hole >= 0 && static_cast<std::uint64_t>(hole) < sx.stx_size) attributes |= kAttrSparse;
    // The copy reads and writes by offset, so the position is left where it is.
  }
  bool stored = false;
  out.m_DosAttributes = type == S_IFLNK ? 0 : StoredDosBits(item, stored);
  attributes |= out.m_DosAttributes;
  if ((type == S_IFREG || type == S_IFDIR) && OwnerMayNotWrite(sx.stx_mode, sx.stx_uid))
    attributes |= kAttrReadOnly;
  if (attributes == 0) attributes = kAttrNormal;
  out.m_Attributes = attributes;
  return kErrSuccess;
}

ErrorCode SetBasicInformation(CopyItem& item, const BasicInformation& info) {
  if (item.m_Kind == CopyItemKind::MountPoint) return kErrSuccess;
  const bool isLink = item.m_Kind == CopyItemKind::Link;
  struct stat st {};
  if (const ErrorCode error = CurrentStatus(item, st)) return error;

  if (!isLink) {
    bool stored = false;
    const std::uint32_t current = item.m_Created ? 0 : StoredDosBits(item, stored);
    const std::uint32_t wanted = info.m_Attributes & info.m_DosAttributes & kAttrKeptBesideItem;
    if (wanted != current && (wanted != 0 || stored)) {
      const ErrorCode error = WriteDosBits(item, wanted);
      if (error != kErrSuccess) return error;
    }
    mode_t mode = st.st_mode & 07777;
    if (info.m_Mode != 0) {
      // The permission bits travel with every copy; a set-id or sticky bit
      // stays only where the source has it too (the security copy sets them).
      mode = static_cast<mode_t>((info.m_Mode & 0777) | (st.st_mode & 07000 & info.m_Mode));
    } else if ((info.m_Attributes & kAttrReadOnly) == 0 && OwnerMayNotWrite(st.st_mode, st.st_uid)) {
      mode |= S_IWUSR;  // clearing read-only makes the owner able to write
    }
    if (mode != (st.st_mode & 07777)) {
      const int rc = item.m_PathOnly ? ::chmod(ItemName(item).c_str(), mode) : ::fchmod(Fd(item), mode);
      if (rc != 0) return FromErrno();
      item.m_SecurityRecord.clear();
    }
    st.st_mode = (st.st_mode & S_IFMT) | mode;
    RememberStatus(item, st);
  }

  if (info.m_LastAccessTime != 0 || info.m_LastWriteTime != 0) {
    const struct timespec times[2] = {
        TimespecOf(static_cast<std::uint64_t>(info.m_LastAccessTime), info.m_LastAccessBelowUnit),
        TimespecOf(static_cast<std::uint64_t>(info.m_LastWriteTime), info.m_LastWriteBelowUnit)};
    int rc;
    if (isLink) rc = ::utimensat(AT_FDCWD, ItemName(item).c_str(), times, AT_SYMLINK_NOFOLLOW);
    else if (item.m_PathOnly) rc = ::utimensat(AT_FDCWD, ProcName(Fd(item)).c_str(), times, 0);
    else rc = ::futimens(Fd(item), times);
    if (rc != 0) return FromErrno();
  }
  // The creation time cannot be set on Linux; it is skipped.
  return kErrSuccess;
}

bool KeepsNamedStreams(const CopyItem&) { return true; }

ErrorCode ListStreams(const CopyItem& item, std::vector<StreamEntry>& out) {
  out.clear();
  if (item.m_Kind != CopyItemKind::File) return kErrSuccess;
  out.push_back({u"::$DATA", item.m_Size});  // the size the open found
  return kErrSuccess;
}

ErrorCode FileSize(const CopyItem& item, std::uint64_t& size) {
  // The size the open found: a source that shrinks after it ends the copy
  // with 38 when its data runs out.
  size = item.m_Size;
  return kErrSuccess;
}

ErrorCode SetFileSize(CopyItem& item, std::uint64_t size) {
  if (item.m_PathOnly) return kErrAccessDenied;
  // A change of content may take the set-id bits away.
  if ((item.m_Mode & (S_ISUID | S_ISGID)) != 0) item.m_StatusCurrent = false;
  if (::ftruncate(Fd(item), static_cast<off_t>(size)) != 0) return FromErrno();
  return kErrSuccess;
}

RangeSource::~RangeSource() = default;

ErrorCode OpenRangeSource(const CopyItem& source, std::uint64_t /*streamSize*/, RangeSource& out) {
  if (source.m_PathOnly) return kErrAccessDenied;
  out.m_Source = source.m_Native;
  out.m_Mapping = -1;  // -1: copy_file_range; 0: read and write (the kernel refused it)
  return kErrSuccess;
}

ErrorCode RangeSource::CopyChunk(CopyItem& destination, std::uint64_t offset, std::uint64_t length) {
  const int in = static_cast<int>(m_Source);
  const int out = Fd(destination);
  // A change of content may take the set-id bits away.
  if ((destination.m_Mode & (S_ISUID | S_ISGID)) != 0) destination.m_StatusCurrent = false;
  loff_t inOffset = static_cast<loff_t>(offset);
  loff_t outOffset = static_cast<loff_t>(offset);
  std::uint64_t left = length;
  while (left > 0 && m_Mapping == -1) {
    const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, static_cast<std::size_t>(left), 0);
    if (n > 0) {
      left -= static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return kErrHandleEof;  // the source ended before its size: it shrank meanwhile
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
        errno == ETXTBSY) {
      m_Mapping = 0;
      break;
    }
    return FromErrno();
  }
  if (left == 0) return kErrSuccess;
  // The kernel refused to copy between these two: one reused buffer per thread.
  constexpr std::size_t kBufferSize = 1 << 20;
  thread_local std::vector<char> buffer;
  if (buffer.size() < kBufferSize) buffer.resize(kBufferSize);
  while (left > 0) {
    const std::size_t want = left < kBufferSize ? static_cast<std::size_t>(left) : kBufferSize;
    const ssize_t got = ::pread(in, buffer.data(), want, inOffset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FromErrno();
    }
    if (got == 0) return kErrHandleEof;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const ssize_t put = ::pwrite(out, buffer.data() + done, static_cast<std::size_t>(got) - done, outOffset);
      if (put < 0) {
        if (errno == EINTR) continue;
        return FromErrno();
      }
      done += static_cast<std::size_t>(put);
      outOffset += put;
    }
    inOffset += got;
    left -= static_cast<std::uint64_t>(got);
  }
  return kErrSuccess;
}

ErrorCode AllocatedRanges(const CopyItem& item, std::uint64_t size, std::vector<ByteRange>& out) {
  out.clear();
  const int fd = Fd(item);
  off_t at = 0;
  const off_t end = static_cast<off_t>(size);
  while (at < end) {
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      return FromErrno();
    }
    if (data >= end) break;
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0) return FromErrno();
    if (hole > end) hole = end;
    out.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
    at = hole;
  }
  return kErrSuccess;
}

void SetSparse(CopyItem& /*item*/) {}  // a range never written stays a hole

std::uint32_t NameAttributes(std::u16string_view path) {
  const std::string name = Utf16ToUtf8(path);
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return kInvalidAttributes;
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  if (S_ISLNK(st.st_mode)) {
    attributes |= kAttrReparsePoint;
    if (LinkLeadsToDirectory(name)) attributes |= kAttrDirectory;
  } else {
    char text[32] = {};
    const ssize_t n = ::lgetxattr(name.c_str(), kDosAttributeName, text, sizeof text - 1);
    std::uint32_t bits = 0;
    if (n > 0 && ParseDosAttributes(std::string(text, static_cast<std::size_t>(n)), bits))
      attributes |= bits & kAttrKeptBesideItem;
    if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && OwnerMayNotWrite(st.st_mode, st.st_uid))
      attributes |= kAttrReadOnly;
  }
  return attributes == 0 ? kAttrNormal : attributes;
}

ErrorCode SetNameAttributes(std::u16string_view path, std::uint32_t attributes) {
  const std::string name = Utf16ToUtf8(path);
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return FromErrno();
  if (S_ISLNK(st.st_mode)) return kErrSuccess;  // a link keeps no attributes of its own here
  char text[32] = {};
  const ssize_t n = ::lgetxattr(name.c_str(), kDosAttributeName, text, sizeof text - 1);
  const std::uint32_t wanted = attributes & kAttrKeptBesideItem;
  if (n < 0 && wanted == 0) return kErrSuccess;
  char value[16];
  const int length = std::snprintf(value, sizeof value, "0x%x", wanted);
  if (::lsetxattr(name.c_str(), kDosAttributeName, value, static_cast<std::size_t>(length) + 1, 0) != 0 &&
      !NoXattrSupport(errno) && errno != EPERM)
    return FromErrno();
  return kErrSuccess;
}

ErrorCode DeleteFileName(std::u16string_view path) {
  if (::unlink(Utf16ToUtf8(path).c_str()) != 0) return errno == EISDIR ? kErrAccessDenied : FromErrno();
  return kErrSuccess;
}

ErrorCode DeleteNameKeepingLinkAttributes(std::u16string_view path) { return DeleteFileName(path); }

ErrorCode MoveName(std::u16string_view from, std::u16string_view to) {
  const std::string source = Utf16ToUtf8(from);
  const std::string target = Utf16ToUtf8(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return kErrSuccess;
  const int error = errno;
  if (error != EBUSY || !IsVolumeMountRoot(from)) return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
  // A mount point moves as NTFS moves its directory: the mount goes to a new
  // directory of the new name, and the directory it covered goes away.
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return FromErrno();
  if (::mkdir(target.c_str(), st.st_mode & 07777) != 0) return FromErrno(ErrnoUse::CreateName);
  if (::mount(source.c_str(), target.c_str(), nullptr, MS_MOVE, nullptr) != 0) {
    const ErrorCode moveError = errno == EINVAL ? kErrBusy : FromErrno();
    ::rmdir(target.c_str());
    return moveError;
  }
  (void)::rmdir(source.c_str());  // the covered directory; one that is not empty stays
  return kErrSuccess;
}

bool IsVolumeMountRoot(std::u16string_view path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, Utf16ToUtf8(path).c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_TYPE, &sx) != 0)
    return false;
  return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace tnv::platform
