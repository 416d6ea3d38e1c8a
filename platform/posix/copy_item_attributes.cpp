// The copier's extended attributes, security record, compression flag and
// special files on Linux.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/copy_item.h"
#include "platform/directory_handle.h"
#include "platform/posix/copy_item_support.h"
#include "platform/posix/native_path.h"
#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {

using namespace copy_posix;

namespace {

constexpr std::uint32_t kEaListMagic = 0x31414554;  // "TEA1"
constexpr std::uint32_t kSecurityMagic = 0x31534E54;  // "TNS1"


bool CarriedAsSecurity(std::string_view name) {
  return name == "system.posix_acl_access" || name == "system.posix_acl_default" || name.starts_with("security.");
}

void PutU32(std::string& out, std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

bool GetU32(const unsigned char*& at, const unsigned char* end, std::uint32_t& value) {
  if (end - at < 4) return false;
  std::memcpy(&value, at, 4);
  at += 4;
  return true;
}

// Name and value pairs of the selected attributes, as one list: a count,
// then per pair the name's length, the name, the value's length, the value.
bool SerializeAttributes(const CopyItem& item, bool (*select)(std::string_view), std::string& out,
                         std::uint32_t& count) {
  std::string names;
  if (!ListXattrNames(item, names)) return false;
  count = 0;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (!select(name)) continue;
    std::string value;
    if (!ReadXattr(item, name.c_str(), value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    PutU32(out, static_cast<std::uint32_t>(name.size()));
    out += name;
    PutU32(out, static_cast<std::uint32_t>(value.size()));
    out += value;
    ++count;
  }
  return true;
}

struct AttributePair {
  std::string m_Name;
  std::string_view m_Value;
};

bool ParseAttributes(const unsigned char*& at, const unsigned char* end, std::uint32_t count,
                     std::vector<AttributePair>& out) {
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t nameLength = 0;
    std::uint32_t valueLength = 0;
    if (!GetU32(at, end, nameLength) || static_cast<std::uint64_t>(end - at) < nameLength) return false;
    std::string name(reinterpret_cast<const char*>(at), nameLength);
    at += nameLength;
    if (!GetU32(at, end, valueLength) || static_cast<std::uint64_t>(end - at) < valueLength) return false;
    out.push_back({std::move(name), std::string_view(reinterpret_cast<const char*>(at), valueLength)});
    at += valueLength;
  }
  return true;
}

bool BuildEaList(const CopyItem& item, std::string& list) {
  std::string pairs;
  std::uint32_t count = 0;
  if (!SerializeAttributes(item, CarriedAsExtendedAttribute, pairs, count)) return false;
  list.clear();
  if (count == 0) return true;
  PutU32(list, kEaListMagic);
  PutU32(list, count);
  list += pairs;
  return true;
}

}  // namespace

// `security.` attributes travel as root does them (cp -a, rsync -X): a file's
// capabilities above all. Not the SELinux label, which the policy gives the
// copy where it lands (a label copied from elsewhere may deny its new
// readers), nor the integrity values that the kernel computes itself.
bool copy_posix::CarriedAsExtendedAttribute(std::string_view name) {
  if (name.starts_with("user.")) return name != kDosAttributeName;
  if (name.starts_with("trusted.")) return EffectiveUser() == 0;
  if (name.starts_with("security.")) {
    if (name == "security.selinux" || name == "security.ima" || name == "security.evm") return false;
    return EffectiveUser() == 0;
  }
  return false;
}

ErrorCode QueryExtendedAttributes(const CopyItem& item, std::vector<unsigned char>& buffer, std::uint32_t& returned) {
  returned = 0;
  std::string list;
  if (!BuildEaList(item, list)) return NoXattrSupport(errno) ? kErrSuccess : FromErrno();
  if (list.size() > buffer.size()) return kErrInsufficientBuffer;
  if (!list.empty()) std::memcpy(buffer.data(), list.data(), list.size());
  returned = static_cast<std::uint32_t>(list.size());
  return kErrSuccess;
}

ErrorCode ExtendedAttributesSize(const CopyItem& item, std::uint32_t& size) {
  std::string list;
  if (!BuildEaList(item, list)) return FromErrno();
  size = static_cast<std::uint32_t>(list.size());
  return kErrSuccess;
}

ErrorCode SetExtendedAttributes(CopyItem& item, const unsigned char* list, std::uint32_t length) {
  if (item.m_Kind == CopyItemKind::MountPoint) return kErrSuccess;
  const unsigned char* at = list;
  const unsigned char* end = list + length;
  std::uint32_t magic = 0;
  std::uint32_t count = 0;
  std::vector<AttributePair> pairs;
  // An empty list (length 0) is a source without any.
  if (length != 0 && (!GetU32(at, end, magic) || magic != kEaListMagic || !GetU32(at, end, count) ||
                      !ParseAttributes(at, end, count, pairs)))
    return kErrInvalidParameter;
  for (const AttributePair& pair : pairs) {
    if (ItemSetXattr(item, pair.m_Name.c_str(), pair.m_Value.data(), pair.m_Value.size()) != 0) return FromErrno();
  }
  if (item.m_Created) return kErrSuccess;  // a file this copy made has no others
  // An existing item written over keeps none of its own that the source
  // lacks: the copy has the source's attributes, not more.
  std::string names;
  if (!ListXattrNames(item, names)) return NoXattrSupport(errno) ? kErrSuccess : FromErrno();
  for (std::size_t next = 0; next < names.size();) {
    const std::string name(names.c_str() + next);
    next += name.size() + 1;
    if (!CarriedAsExtendedAttribute(name)) continue;
    const bool listed =
        std::any_of(pairs.begin(), pairs.end(), [&](const AttributePair& pair) { return pair.m_Name == name; });
    if (!listed && ItemRemoveXattr(item, name.c_str()) != 0 && errno != ENODATA) return FromErrno();
  }
  return kErrSuccess;
}

// The security record: magic, owner, group, mode, count, then the ACL and
// `security.` attributes as name and value pairs.
ErrorCode QuerySecurityObject(const CopyItem& item, unsigned char* buffer, std::uint32_t size,
                              std::uint32_t& needed) {
  // The descriptor is asked for twice in a row (once for its size): the
  // item keeps the record it built until a change through it makes it old.
  if (item.m_SecurityRecord.empty()) {
    struct stat st {};
    if (const ErrorCode error = CurrentStatus(item, st)) return error;
    std::string pairs;
    std::uint32_t count = 0;
    if (item.m_Kind != CopyItemKind::Link && !SerializeAttributes(item, CarriedAsSecurity, pairs, count))
      return FromErrno();
    std::string record;
    PutU32(record, kSecurityMagic);
    PutU32(record, st.st_uid);
    PutU32(record, st.st_gid);
    PutU32(record, st.st_mode);
    PutU32(record, count);
    record += pairs;
    item.m_SecurityRecord = std::move(record);
  }
  const std::string& record = item.m_SecurityRecord;
  needed = static_cast<std::uint32_t>(record.size());
  if (record.size() > size || buffer == nullptr) return kErrInsufficientBuffer;
  std::memcpy(buffer, record.data(), record.size());
  return kErrSuccess;
}

namespace {

bool IsAccessList(std::string_view name) {
  return name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

struct SecurityRecord {
  std::uint32_t m_Uid = 0;
  std::uint32_t m_Gid = 0;
  std::uint32_t m_Mode = 0;
  std::vector<AttributePair> m_Pairs;
};

bool ParseSecurityRecord(const unsigned char* descriptor, std::uint32_t size, SecurityRecord& out) {
  const unsigned char* at = descriptor;
  const unsigned char* end = descriptor + size;
  std::uint32_t magic = 0, count = 0;
  return GetU32(at, end, magic) && magic == kSecurityMagic && GetU32(at, end, out.m_Uid) &&
         GetU32(at, end, out.m_Gid) && GetU32(at, end, out.m_Mode) && GetU32(at, end, count) &&
         ParseAttributes(at, end, count, out.m_Pairs);
}

// How much of a record an item takes.
struct ApplyParts {
  bool m_Owner = false;
  bool m_AccessLists = false;
  bool m_Labels = false;      // the `security.` attributes
  bool m_BestEffort = false;  // an owner the system refuses to give away is no failure
};

// Owner first: a change of owner clears the set-id bits, which follow only
// where the owner and group are the source's.
ErrorCode ApplySecurity(CopyItem& item, const SecurityRecord& record, const ApplyParts& parts) {
  struct stat st {};
  if (const ErrorCode error = CurrentStatus(item, st)) return error;
  if (parts.m_Owner && (st.st_uid != record.m_Uid || st.st_gid != record.m_Gid)) {
    constexpr int kFlags = AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW;
    if (::fchownat(Fd(item), "", record.m_Uid, record.m_Gid, kFlags) != 0) {
      if (!parts.m_BestEffort || errno != EPERM) return FromErrno();
      // A user keeps at least the group, where they are a member.
      if (st.st_gid != record.m_Gid && ::fchownat(Fd(item), "", static_cast<uid_t>(-1), record.m_Gid, kFlags) != 0 &&
          errno != EPERM)
        return FromErrno();
    }
    item.m_SecurityRecord.clear();
    if (::fstat(Fd(item), &st) != 0) return FromErrno();
    RememberStatus(item, st);
  }
  if (item.m_Kind == CopyItemKind::Link) return kErrSuccess;  // a link has no mode or access lists of its own
  if (parts.m_Owner) {
    const bool ownerKept = st.st_uid == record.m_Uid && st.st_gid == record.m_Gid;
    const mode_t special = static_cast<mode_t>(record.m_Mode & (ownerKept ? 07000 : 01000));
    const mode_t wanted = static_cast<mode_t>((st.st_mode & 0777) | special);
    if (wanted != (st.st_mode & 07777)) {
      const int rc = item.m_PathOnly ? ::chmod(ItemName(item).c_str(), wanted) : ::fchmod(Fd(item), wanted);
      if (rc != 0) return FromErrno();
      item.m_SecurityRecord.clear();
      item.m_Mode = (st.st_mode & S_IFMT) | wanted;
    }
  }
  bool hasAccess = false;
  bool hasDefault = false;
  for (const AttributePair& pair : record.m_Pairs) {
    const bool list = IsAccessList(pair.m_Name);
    if (list ? !parts.m_AccessLists : !parts.m_Labels) continue;
    hasAccess |= pair.m_Name == "system.posix_acl_access";
    hasDefault |= pair.m_Name == "system.posix_acl_default";
    if (list) item.m_StatusCurrent = false;  // an access list moves the group bits
    if (ItemSetXattr(item, pair.m_Name.c_str(), pair.m_Value.data(), pair.m_Value.size()) != 0) {
      // A file system that keeps no labels or access lists takes none.
      if (NoXattrSupport(errno)) continue;
      return FromErrno();
    }
  }
  if (!parts.m_AccessLists) return kErrSuccess;
  // Access lists the source does not have are taken away, also from an item
  // this copy made: its folder's default ACL handed entries down to it. The
  // permission bits written afterwards give it the source's mode. An item
  // made in a folder without a default ACL has none to take away.
  if (!item.m_MayHaveAccessList) return kErrSuccess;
  if (!hasAccess) item.m_StatusCurrent = false;  // the group bits may follow the list that goes
  if (!hasAccess && ItemRemoveXattr(item, "system.posix_acl_access") != 0 && errno != ENODATA &&
      !NoXattrSupport(errno))
    return FromErrno();
  if (!hasDefault && S_ISDIR(st.st_mode) && ItemRemoveXattr(item, "system.posix_acl_default") != 0 &&
      errno != ENODATA && !NoXattrSupport(errno))
    return FromErrno();
  return kErrSuccess;
}

}  // namespace

ErrorCode SetSecurityObject(CopyItem& item, const unsigned char* descriptor, std::uint32_t size) {
  if (item.m_Kind == CopyItemKind::MountPoint) return kErrSuccess;
  SecurityRecord record;
  if (!ParseSecurityRecord(descriptor, size, record)) return kErrInvalidSecurityDescr;
  return ApplySecurity(item, record, {true, true, true, false});
}

ErrorCode KeepSecurityParts(const CopyItem& from, CopyItem& to, std::uint32_t parts) {
  if (parts == 0 || to.m_Kind == CopyItemKind::MountPoint || from.m_Kind == CopyItemKind::MountPoint)
    return kErrSuccess;
  std::vector<unsigned char> buffer(256);
  std::uint32_t needed = 0;
  ErrorCode error = QuerySecurityObject(from, buffer.data(), static_cast<std::uint32_t>(buffer.size()), needed);
  if (error == kErrInsufficientBuffer) {
    buffer.resize(needed);
    error = QuerySecurityObject(from, buffer.data(), needed, needed);
  }
  if (error != kErrSuccess) return error;
  SecurityRecord record;
  if (!ParseSecurityRecord(buffer.data(), needed, record)) return kErrInvalidSecurityDescr;
  return ApplySecurity(to, record, {(parts & kKeepOwner) != 0, (parts & kKeepAccessLists) != 0, false, true});
}

namespace {

// The flag calls need a descriptor open for I/O.
int FlagsDescriptor(const CopyItem& item, bool& owned) {
  owned = false;
  if (!item.m_PathOnly) return Fd(item);
  if (item.m_Kind != CopyItemKind::File && item.m_Kind != CopyItemKind::Directory) return -1;
  owned = true;
  return ::open(ProcName(Fd(item)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool NoFlagsSupport(int error) { return error == ENOTTY || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

}  // namespace

ErrorCode GetCompression(const CopyItem& item, std::uint16_t& format) {
  bool owned = false;
  const int fd = FlagsDescriptor(item, owned);
  if (fd < 0) {
    format = 0;
    return kErrSuccess;
  }
  int fsFlags = 0;
  const int rc = ::ioctl(fd, FS_IOC_GETFLAGS, &fsFlags);
  const int error = errno;
  if (owned) ::close(fd);
  if (rc != 0) {
    if (NoFlagsSupport(error)) {
      format = 0;
      return kErrSuccess;
    }
    return Win32ErrorFromErrno(error);
  }
  format = (fsFlags & FS_COMPR_FL) != 0 ? 1 : 0;
  return kErrSuccess;
}

ErrorCode SetCompression(CopyItem& item, std::uint16_t format) {
  bool owned = false;
  const int fd = FlagsDescriptor(item, owned);
  if (fd < 0) return kErrSuccess;
  int fsFlags = 0;
  int rc = ::ioctl(fd, FS_IOC_GETFLAGS, &fsFlags);
  if (rc == 0) {
    const int wanted = format != 0 ? (fsFlags | FS_COMPR_FL) : (fsFlags & ~FS_COMPR_FL);
    if (wanted != fsFlags) rc = ::ioctl(fd, FS_IOC_SETFLAGS, &wanted);
  }
  const int error = errno;
  if (owned) ::close(fd);
  if (rc != 0 && !NoFlagsSupport(error)) return Win32ErrorFromErrno(error);
  return kErrSuccess;  // a file system without compression leaves the state as it is
}

namespace {

[[nodiscard]] ErrorCode RecreateSpecialFileIn(const CopyItem& source, int dirFd, const std::string& name) {
  struct stat from {};
  if (::fstat(Fd(source), &from) != 0) return FromErrno();
  struct stat there {};
  if (::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    if ((there.st_mode & S_IFMT) == (from.st_mode & S_IFMT) && there.st_rdev == from.st_rdev) return kErrSuccess;
    if (S_ISDIR(there.st_mode)) return kErrDirectory;
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) return FromErrno();
  } else if (errno != ENOENT) {
    return FromErrno(ErrnoUse::CreateName);
  }
  if (::mknodat(dirFd, name.c_str(), (from.st_mode & S_IFMT) | 0600, from.st_rdev) != 0)
    return FromErrno(ErrnoUse::CreateName);
  return kErrSuccess;
}

}  // namespace

ErrorCode RecreateSpecialFile(const CopyItem& source, std::u16string_view destination) {
  return RecreateSpecialFileIn(source, AT_FDCWD, Utf16ToUtf8(destination));
}

ErrorCode RecreateSpecialFileAt(const CopyItem& source, const DirectoryHandle& parent, std::u16string_view name) {
  if (!parent.IsOpen()) return kErrInvalidHandle;
  std::string native;
  if (const ErrorCode error = NativePath(name, native)) return error;
  return RecreateSpecialFileIn(source, static_cast<int>(parent.Native()), native);
}

}  // namespace tnv::platform
