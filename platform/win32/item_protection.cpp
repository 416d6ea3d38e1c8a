// Owner, rights and attributes of an item on Windows, for telling whether two
// files may become names of one.
#include "platform/item_protection.h"

#include <windows.h>

#include <vector>

#include "platform/copy_item.h"

namespace tnv::platform {

namespace {

// Owner, group and access list; the audit list needs a privilege and does
// not decide who may read the file.
constexpr SECURITY_INFORMATION kAccessSecurity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

HANDLE H(const CopyItem& item) { return reinterpret_cast<HANDLE>(item.m_Native); }

void PutU32(std::string& out, std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

}  // namespace

ErrorCode QueryOwnership(std::u16string_view /*path*/, ItemOwnership& out) {
  out = ItemOwnership{};  // all of it is in the security descriptor
  return kErrSuccess;
}

ErrorCode QueryCarriedFacts(std::u16string_view /*path*/, CarriedFacts& out) {
  out = CarriedFacts{};  // the copy of security decides
  return kErrSuccess;
}

ErrorCode QueryProtectionRecord(std::u16string_view path, std::string& out) {
  CopyItem item;
  if (const ErrorCode error = OpenCopyItem(path, ItemAccess::ReadSecurity | ItemAccess::ReadExtendedAttributes,
                                           CreationDisposition::OpenExisting, OpenOptions::BackupSemantics, item))
    return error;
  std::vector<unsigned char> descriptor(256);
  DWORD needed = 0;
  while (!::GetKernelObjectSecurity(H(item), kAccessSecurity, descriptor.data(),
                                    static_cast<DWORD>(descriptor.size()), &needed)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) return error;
    descriptor.resize(needed);
  }
  const DWORD length = ::GetSecurityDescriptorLength(descriptor.data());
  std::uint32_t eaSize = 0;
  if (const ErrorCode error = ExtendedAttributesSize(item, eaSize)) return error;
  std::vector<unsigned char> eas(eaSize + 64);
  std::uint32_t returned = 0;
  if (eaSize != 0) {
    if (const ErrorCode error = QueryExtendedAttributes(item, eas, returned)) return error;
  }
  out.clear();
  PutU32(out, length);
  out.append(reinterpret_cast<const char*>(descriptor.data()), length);
  PutU32(out, returned);
  out.append(reinterpret_cast<const char*>(eas.data()), returned);
  return kErrSuccess;
}

}  // namespace tnv::platform
