#include "engine/copy/metadata_in_place.h"

#include <cstdint>
#include <vector>

namespace tnv {
namespace {

using platform::CopyItem;
using platform::CreationDisposition;
using platform::ItemAccess;
using platform::OpenOptions;

constexpr std::uint32_t kListStart = 0x10000;
constexpr int kListAttempts = 4;  // a list that keeps growing is given up after this many reads

// The source's whole list (possibly empty), so that the destination's set
// can become it.
[[nodiscard]] ErrorCode ReadAttributeList(const CopyItem& item, std::vector<unsigned char>& list) {
  list.assign(kListStart, 0);
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    std::uint32_t returned = 0;
    const ErrorCode error = platform::QueryExtendedAttributes(item, list, returned);
    if (error == kErrInsufficientBuffer) {
      std::uint32_t size = 0;
      if (const ErrorCode sized = platform::ExtendedAttributesSize(item, size)) return sized;
      list.assign(size * 5u / 4u + 64u, 0);
      continue;
    }
    if (error != kErrSuccess) return error;
    list.resize(returned);
    return kErrSuccess;
  }
  return kErrInsufficientBuffer;
}

}  // namespace

ErrorCode CarryMetadataInPlace(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                               const MetadataComparison& metadata, SecurityBuffer& security, OwnerCarry owner) {
  // The mode first: a change of owner that follows clears the set-id bits,
  // and the security record gives back the source's.
  if (metadata.m_ModeDiffers) {
    if (const ErrorCode error = tree.SetPermissionBits(destination, metadata.WantedMode())) return error;
  }
  if (!metadata.m_OwnerDiffers && !metadata.m_AttributesDiffer && !metadata.m_AccessListsDiffer) return kErrSuccess;
  constexpr OpenOptions kItself = OpenOptions::LinkItself | OpenOptions::BackupSemantics;
  CopyItem from;
  CopyItem to;
  if (const ErrorCode error =
          platform::OpenCopyItem(source, ItemAccess::ReadAttributes | ItemAccess::ReadExtendedAttributes |
                                             ItemAccess::ReadSecurity,
                                 CreationDisposition::OpenExisting, kItself, from))
    return error;
  if (const ErrorCode error =
          tree.OpenItem(destination, ItemAccess::WriteAttributes | ItemAccess::WriteExtendedAttributes |
                                         ItemAccess::WriteSecurity,
                        CreationDisposition::OpenExisting, kItself, to))
    return error;
  const bool wholeSecurity = metadata.m_OwnerDiffers && owner == OwnerCarry::WholeSecurity;
  if (wholeSecurity) {
    ErrorCode error = QuerySecurityDescriptor(from, security);
    if (error == kErrSuccess)
      error = platform::SetSecurityObject(to, security.data(), static_cast<std::uint32_t>(security.size()));
    if (error != kErrSuccess) return error;
  } else if (metadata.m_AccessListsDiffer) {
    // The source's ACLs, and none it lacks; taking one away leaves the mask
    // in the group bits, which the mode below puts right.
    if (const ErrorCode error = platform::KeepSecurityParts(from, to, platform::kKeepAccessLists)) return error;
    if (const ErrorCode error = tree.SetPermissionBits(destination, metadata.WantedMode())) return error;
  }
  // Owner and group after the last mode written: the part gives the source's
  // set-id bits back once the owner is the source's, and a mode written
  // after it would take them away again.
  if (metadata.m_OwnerDiffers && !wholeSecurity) {
    if (const ErrorCode error = platform::KeepSecurityParts(from, to, platform::kKeepOwner)) return error;
  }
  // After the owner: a change of owner takes a file's capabilities away.
  if (metadata.m_AttributesDiffer) {
    std::vector<unsigned char> list;
    ErrorCode error = ReadAttributeList(from, list);
    if (error == kErrSuccess)
      error = platform::SetExtendedAttributes(to, list.data(), static_cast<std::uint32_t>(list.size()));
    if (error != kErrSuccess) return error;
  }
  return kErrSuccess;
}

}  // namespace tnv
