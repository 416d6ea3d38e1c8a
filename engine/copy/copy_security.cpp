// Security descriptors, compression state and the raw copy of encrypted items.
#include <new>

#include "engine/copy/copy_file_full.h"
#include "platform/encrypted_copy.h"

namespace tnv {

namespace {

using platform::CreationDisposition;
using platform::ItemAccess;
using platform::OpenOptions;

// On Windows the system access list has a right of its own, granted only to a process that holds
// the security privilege. Where it is refused the open itself fails, so CopySecurity answers 1
// instead of carrying over part of a descriptor.
constexpr ItemAccess kSecurityAccessRead = ItemAccess::Read | ItemAccess::ReadSecurity | ItemAccess::SystemSecurity;
constexpr ItemAccess kSecurityAccessWrite =
    ItemAccess::Write | ItemAccess::WriteSecurity | ItemAccess::SystemSecurity;

}  // namespace

// The first query doubles as the size probe. With a 40-byte buffer and a 120-byte descriptor it
// reports 120, the buffer is replaced by one of 120 bytes, and the second query fills it. A buffer
// that is already large enough keeps its size, so later items reuse it. A failure of the second
// query goes to the caller without another try.
ErrorCode QuerySecurityDescriptor(const platform::CopyItem& item, SecurityBuffer& buffer) {
  std::uint32_t needed = 0;
  const ErrorCode error =
      platform::QuerySecurityObject(item, buffer.data(), static_cast<std::uint32_t>(buffer.size()), needed);
  if (error == kErrInsufficientBuffer) {
    try {
      // Built aside and swapped in, so a failed allocation leaves the caller's buffer as it was.
      // The old bytes are not carried over, as the query below fills the new buffer.
      SecurityBuffer larger(needed);
      buffer.swap(larger);
    } catch (const std::bad_alloc&) {
      return kErrNotEnoughMemory;
    }
  } else if (error != kErrSuccess) {
    return error;
  }
  // Asked once more with the length the descriptor needs, as it was told.
  std::uint32_t again = 0;
  return platform::QuerySecurityObject(item, buffer.data(), needed, again);
}

ErrorCode CopySecurity(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                       SecurityBuffer& buffer) {
  if (tree.Plans()) return kErrSuccess;  // a planned copy makes nothing
  // Backup semantics let Windows open a directory at all; LinkItself keeps both opens on the link,
  // not its target.
  constexpr OpenOptions kOptions = OpenOptions::BackupSemantics | OpenOptions::LinkItself;
  platform::CopyItem from;
  platform::CopyItem to;
  if (platform::OpenCopyItem(source, kSecurityAccessRead, CreationDisposition::OpenExisting, kOptions, from) !=
      kErrSuccess)
    return kErrInvalidFunction;
  if (tree.OpenItem(destination, kSecurityAccessWrite, CreationDisposition::OpenAlways, kOptions, to) != kErrSuccess)
    return kErrInvalidFunction;
  ErrorCode error = QuerySecurityDescriptor(from, buffer);
  if (error == kErrSuccess)
    error = platform::SetSecurityObject(to, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  if (error == kErrSuccess) return kErrSuccess;
  // Access denied keeps its code; any other failure, running out of memory included, becomes the
  // general one.
  return error == kErrAccessDenied ? kErrAccessDenied : kErrGenFailure;
}

ErrorCode KeepSecurity(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                       std::uint32_t copyFlags) {
  // Translates the copy flags into the platform's part bits: 0x3000 asks for both parts, while
  // 0x0080 alone gives 0 and returns before either item is opened.
  const std::uint32_t parts = ((copyFlags & FCOPY_KEEP_OWNER) != 0 ? platform::kKeepOwner : 0) |
                              ((copyFlags & FCOPY_KEEP_ACLS) != 0 ? platform::kKeepAccessLists : 0);
  if (parts == 0 || tree.Plans()) return kErrSuccess;
  constexpr OpenOptions kOptions = OpenOptions::BackupSemantics | OpenOptions::LinkItself;
  platform::CopyItem from;
  platform::CopyItem to;
  if (platform::OpenCopyItem(source, ItemAccess::ReadAttributes, CreationDisposition::OpenExisting, kOptions, from) !=
      kErrSuccess)
    return kErrInvalidFunction;
  // OpenExisting, so a missing destination answers 1 and is not created here.
  if (tree.OpenItem(destination, ItemAccess::WriteAttributes, CreationDisposition::OpenExisting, kOptions, to) !=
      kErrSuccess)
    return kErrInvalidFunction;
  return platform::KeepSecurityParts(from, to, parts);
}

ErrorCode SyncCompression(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                          std::uint32_t sourceAttributes, std::uint32_t destinationAttributes) {
  // Must come before the bit test: 0xFFFFFFFF has the compressed bit set too and would pass for a
  // compressed item.
  if (destinationAttributes == kInvalidAttributes) return kErrFileNotFound;
  // The exclusive or leaves the bits in which the two differ, so two compressed or two plain items
  // return without being opened.
  if (((sourceAttributes ^ destinationAttributes) & kAttrCompressed) == 0) return kErrSuccess;
  platform::CopyItem from;
  platform::CopyItem to;
  ErrorCode error = platform::OpenCopyItem(source, ItemAccess::ReadAttributes, CreationDisposition::OpenExisting,
                                           OpenOptions::BackupSemantics, from);
  if (error != kErrSuccess) return error;
  // Windows wants both read and write access to change compression. Without LinkItself a link is
  // followed here, unlike in the security copies above.
  error = tree.OpenItem(destination, ItemAccess::Read | ItemAccess::Write, CreationDisposition::OpenExisting,
                        OpenOptions::BackupSemantics, to);
  if (error != kErrSuccess) return error;
  std::uint16_t format = 1;  // COMPRESSION_FORMAT_DEFAULT until the source says otherwise
  // The source's format is passed on as read, so a plain source also uncompresses a compressed
  // destination.
  error = platform::GetCompression(from, format);
  if (error == kErrSuccess) error = platform::SetCompression(to, format);
  return error;
}

ErrorCode CopyEncryptedRaw(std::u16string_view source, std::u16string_view destination, ProgressRoutine progress,
                           void* progressData, std::uint64_t total, std::uint32_t flags) {
  // Only the directory bit of the flags reaches the platform call; the other copy flags have no
  // effect on a raw copy.
  return platform::CopyEncryptedRaw(source, destination, progress, progressData, total,
                                    (flags & FCOPY_DIRECTORY) != 0);
}

}  // namespace tnv
