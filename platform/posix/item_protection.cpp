// Owner, rights and attributes of an item on Linux, for telling whether two
// files may become names of one.
#include "platform/item_protection.h"

#include <sys/stat.h>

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

// The item's extended attributes that `select` takes, sorted by name (the
// list's order is the file system's; equal sets must give equal bytes).
[[nodiscard]] ErrorCode SortedAttributes(const CopyItem& item, bool (*select)(std::string_view), std::string& out) {
  std::string names;
  if (!ListXattrNames(item, names)) return NoXattrSupport(errno) ? kErrSuccess : FromErrno();
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t at = 0; at < names.size();) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (!select(name)) continue;
    std::string value;
    if (!ReadXattr(item, name.c_str(), value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return FromErrno();
    }
    pairs.emplace_back(std::move(name), std::move(value));
  }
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

ErrorCode QueryCarriedFacts(std::u16string_view path, CarriedFacts& out) {
  CopyItem item;
  if (const ErrorCode error = OpenCopyItem(path, ItemAccess::ReadAttributes, CreationDisposition::OpenExisting,
                                           OpenOptions::LinkItself, item))
    return error;
  struct stat st {};
  if (::fstat(Fd(item), &st) != 0) return FromErrno();
  out.m_Owner = st.st_uid;
  out.m_Group = st.st_gid;
  out.m_Mode = st.st_mode & 07777;
  out.m_Device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? st.st_rdev : 0;
  if (S_ISLNK(st.st_mode)) {
    out.m_Attributes.clear();  // a link's own attributes are not carried
    return kErrSuccess;
  }
  return SortedAttributes(item, CarriedAsExtendedAttribute, out.m_Attributes);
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
