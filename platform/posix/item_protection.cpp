// Owner, rights and attributes of an item on Linux, for telling whether two
// files may become names of one.
#include "platform/item_protection.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/copy_item.h"
#include "platform/posix/copy_item_support.h"
#include "platform/posix/native_path.h"

namespace tnv::platform {

using namespace copy_posix;

namespace {

void PutU32(std::string& out, std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// A length and the bytes, so that no two lists of pairs spell one record.
void PutText(std::string& out, const std::string& text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

}  // namespace

ErrorCode QueryOwnership(std::u16string_view path, ItemOwnership& out) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return Win32ErrorFromErrno(errno);
  out.m_Owner = st.st_uid;
  out.m_Group = st.st_gid;
  out.m_Mode = st.st_mode & 07777;
  return kErrSuccess;
}

namespace {

// The pairs as bytes, sorted by name (the list's order is the file system's;
// equal sets must give equal bytes).
[[nodiscard]] ErrorCode SortedPairs(std::vector<std::pair<std::string, std::string>> pairs, std::string& out) {
  std::sort(pairs.begin(), pairs.end());
  out.clear();
  PutU32(out, static_cast<std::uint32_t>(pairs.size()));
  for (const auto& [name, value] : pairs) {
    PutText(out, name);
    PutText(out, value);
  }
  return kErrSuccess;
}

}  // namespace

namespace {

// The names of the item's extended attributes (the item itself, never a
// link's target). Most files have none or a few short ones: the list is read
// into a buffer of its own first, and asked for its size only when it does
// not fit, so that a file without attributes costs one call.
[[nodiscard]] bool ListNamesAtPath(const std::string& native, std::string& names) {
  char first[1024];
  ssize_t got = ::llistxattr(native.c_str(), first, sizeof first);
  if (got >= 0) {
    names.assign(first, static_cast<std::size_t>(got));
    return true;
  }
  while (errno == ERANGE) {
    got = ::llistxattr(native.c_str(), nullptr, 0);
    if (got < 0) return false;
    names.resize(static_cast<std::size_t>(got) + 256);
    got = ::llistxattr(native.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
  }
  return false;
}

[[nodiscard]] bool ReadValueAtPath(const std::string& native, const char* name, std::string& value) {
  for (;;) {
    const ssize_t size = ::lgetxattr(native.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::lgetxattr(native.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
}

}  // namespace

// Asked for every file that a mirror or a backup finds unchanged, on both
// sides: by path, without opening the item (a status and one attribute list
// answer it; a file with carried attributes costs one read more for each).
ErrorCode QueryCarriedFacts(std::u16string_view path, CarriedFacts& out) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) return FromErrno();
  out.m_Owner = st.st_uid;
  out.m_Group = st.st_gid;
  out.m_Mode = st.st_mode & 07777;
  out.m_Device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? st.st_rdev : 0;
  out.m_Attributes.clear();
  out.m_AccessLists.clear();
  if (S_ISLNK(st.st_mode)) return kErrSuccess;  // a link's own attributes are not carried
  std::string names;
  if (!ListNamesAtPath(native, names)) return NoXattrSupport(errno) ? kErrSuccess : FromErrno();
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::pair<std::string, std::string>> accessLists;
  for (std::size_t at = 0; at < names.size();) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    const bool accessList = name.starts_with("system.posix_acl_");
    if (!accessList && !CarriedAsExtendedAttribute(name)) continue;
    std::string value;
    if (!ReadValueAtPath(native, name.c_str(), value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return FromErrno();
    }
    (accessList ? accessLists : pairs).emplace_back(std::move(name), std::move(value));
  }
  if (const ErrorCode error = SortedPairs(std::move(accessLists), out.m_AccessLists)) return error;
  return SortedPairs(std::move(pairs), out.m_Attributes);
}

ErrorCode QueryProtectionRecord(std::u16string_view path, std::string& out) {
  CopyItem item;
  if (const ErrorCode error =
          OpenCopyItem(path, ItemAccess::ReadAttributes, CreationDisposition::OpenExisting, OpenOptions::None, item))
    return error;
  struct stat st {};
  if (::fstat(Fd(item), &st) != 0) return FromErrno();
  std::string names;
  if (!ListXattrNames(item, names)) return FromErrno();
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t at = 0; at < names.size();) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (name == kDosAttributeName) continue;
    std::string value;
    if (!ReadXattr(item, name.c_str(), value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return FromErrno();
    }
    pairs.emplace_back(std::move(name), std::move(value));
  }
  // The list's order is the file system's; equal sets must give equal bytes.
  std::sort(pairs.begin(), pairs.end());
  out.clear();
  PutU32(out, st.st_uid);
  PutU32(out, st.st_gid);
  PutU32(out, st.st_mode & 07777);
  PutU32(out, static_cast<std::uint32_t>(pairs.size()));
  for (const auto& [name, value] : pairs) {
    PutText(out, name);
    PutText(out, value);
  }
  return kErrSuccess;
}

}  // namespace tnv::platform
