// Security descriptors, compression state and the raw copy of encrypted items.
#include <new>

#include "engine/copy/copy_file_full.h"
#include "platform/encrypted_copy.h"

namespace tnv {

namespace {

constexpr std::uint32_t kSecurityAccessRead =
    platform::kAccessGenericRead | platform::kAccessSystemSecurity | platform::kAccessReadControl;  // 0x81020000
constexpr std::uint32_t kSecurityAccessWrite = platform::kAccessGenericWrite | platform::kAccessSystemSecurity |
                                               platform::kAccessWriteOwner | platform::kAccessWriteDac;  // 0x410C0000

}  // namespace

std::uint32_t QuerySecurityDescriptor(const platform::CopyItem& item, SecurityBuffer& buffer) {
  std::uint32_t needed = 0;
  const std::uint32_t status = platform::QuerySecurityObject(item, buffer.data(),
                                                             static_cast<std::uint32_t>(buffer.size()), needed);
  if (status == platform::kStatusBufferTooSmall) {
    try {
      SecurityBuffer larger(needed);
      buffer.swap(larger);
    } catch (const std::bad_alloc&) {
      return platform::kStatusNoMemory;
    }
  } else if (!platform::NtSuccess(status)) {
    return status;
  }
  // Asked once more with the length the descriptor needs, as it was told.
  std::uint32_t again = 0;
  return platform::QuerySecurityObject(item, buffer.data(), needed, again);
}

ErrorCode CopySecurity(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                       SecurityBuffer& buffer) {
  if (tree.Plans()) return kErrSuccess;  // a planned copy makes nothing
  constexpr std::uint32_t kFlags = platform::kFlagBackupSemantics | platform::kFlagOpenReparsePoint;
  platform::CopyItem from;
  platform::CopyItem to;
  if (platform::OpenCopyItem(source, kSecurityAccessRead, platform::kOpenExisting, kFlags, from) != kErrSuccess)
    return kErrInvalidFunction;
  if (tree.OpenItem(destination, kSecurityAccessWrite, platform::kOpenAlways, kFlags, to) != kErrSuccess)
    return kErrInvalidFunction;
  std::uint32_t status = QuerySecurityDescriptor(from, buffer);
  if (platform::NtSuccess(status))
    status = platform::SetSecurityObject(to, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  if (platform::NtSuccess(status)) return kErrSuccess;
  return status == platform::kStatusAccessDenied ? kErrAccessDenied : kErrGenFailure;
}

ErrorCode SyncCompression(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                          std::uint32_t sourceAttributes, std::uint32_t destinationAttributes) {
  if (destinationAttributes == platform::kInvalidAttributes) return kErrFileNotFound;
  if (((sourceAttributes ^ destinationAttributes) & platform::kAttributeCompressed) == 0) return kErrSuccess;
  platform::CopyItem from;
  platform::CopyItem to;
  ErrorCode error = platform::OpenCopyItem(source, platform::kAccessReadAttributes, platform::kOpenExisting,
                                           platform::kFlagBackupSemantics, from);
  if (error != kErrSuccess) return error;
  error = tree.OpenItem(destination, platform::kAccessGenericRead | platform::kAccessGenericWrite,
                        platform::kOpenExisting, platform::kFlagBackupSemantics, to);
  if (error != kErrSuccess) return error;
  std::uint16_t format = 1;  // COMPRESSION_FORMAT_DEFAULT until the source says otherwise
  error = platform::GetCompression(from, format);
  if (error == kErrSuccess) error = platform::SetCompression(to, format);
  return error;
}

ErrorCode CopyEncryptedRaw(std::u16string_view source, std::u16string_view destination, ProgressRoutine progress,
                           void* progressData, std::uint64_t total, std::uint32_t flags) {
  return platform::CopyEncryptedRaw(source, destination, progress, progressData, total,
                                    (flags & FCOPY_DIRECTORY) != 0);
}

}  // namespace tnv
