// The content copier: one file or directory copied with everything a
// backup-grade copy carries over (content, sparse ranges, named streams,
// extended attributes, security, compression, attributes and the chosen
// times), or left alone when it is already up to date.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/copy/copy_flags.h"
#include "engine/destination/destination_tree.h"
#include "platform/copy_item.h"
#include "platform/error_codes.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// The caller's security buffer: its size is the buffer's size. One buffer
// serves a whole tree operation and grows when a descriptor does not fit;
// two copies must never use it at once.
using SecurityBuffer = std::vector<unsigned char>;
inline constexpr std::size_t kInitialSecurityBufferSize = 40;

// The cancel flag: 0, or 1 once the user cancelled; read after every chunk.
using CancelFlag = std::atomic<std::uint32_t>;

// Content goes in chunks of this size: each is one mapped view, reported to
// the progress routine and followed by a look at the cancel flag. Another size
// (a multiple of 64 KiB, the granularity of mapped views' offsets) lets tests
// show the chunk boundaries on small files.
inline constexpr std::uint64_t kCopyChunkSize = 16 * 1024 * 1024;

// Copies `source` to `destination` (full paths). Results: 0 copied; 183 the
// destination was found unchanged and left alone (its compression brought in
// line); 80 the destination exists and cannot be written, also not after its
// read-only, hidden and system attributes were cleared; 995 the progress
// routine answered cancel or stop, or the cancel flag stopped the copy; any
// other code of the first step that failed. The result is also stored as the
// thread's last error. Named streams that fail add records of kind 30, and
// extended attributes that cannot be written one of kind 31, to `errors`.
// `progress`, `progressData` and `cancel` may be null. A time tolerance is in
// 100-ns units. `chunkSize` is the content's chunk (see kCopyChunkSize).
//
// A destination name that is a symbolic link or junction is never written
// through: it is replaced by the copy (unless FCOPY_OPEN_REPARSE asks for
// the link itself).
//
// Every change to the destination goes through `tree` (a planned copy makes
// nothing and answers 0). The form without a tree works in the folder that
// holds `destination`, as the caller named it.
[[nodiscard]] ErrorCode CopyFileFull(DestinationTree& tree, std::u16string_view source,
                                     std::u16string_view destination, ProgressRoutine progress, void* progressData,
                                     const CancelFlag* cancel, std::uint32_t flags, SecurityBuffer& security,
                                     std::int64_t timeTolerance, FailureList& errors,
                                     std::uint64_t chunkSize = kCopyChunkSize);
[[nodiscard]] ErrorCode CopyFileFull(std::u16string_view source, std::u16string_view destination,
                                     ProgressRoutine progress, void* progressData, const CancelFlag* cancel,
                                     std::uint32_t flags, SecurityBuffer& security, std::int64_t timeTolerance,
                                     FailureList& errors, std::uint64_t chunkSize = kCopyChunkSize);

// The item's stream total: the sum of the sizes of all its streams (the
// unnamed one included); 0 when it cannot be listed. `unnamed`, where given,
// receives the unnamed stream's size alone.
[[nodiscard]] std::uint64_t StreamTotal(const platform::CopyItem& item, std::uint64_t* unnamed = nullptr);

// Where the content copy of one item reports: the caller's routine and its
// data, the cancel flag it reads, and the item's total and the bytes copied
// so far, all its streams together.
struct ItemProgress {
  ProgressRoutine m_Routine = nullptr;
  void* m_Data = nullptr;
  const CancelFlag* m_Cancel = nullptr;
  std::uint64_t m_Total = 0;
  std::uint64_t m_Transferred = 0;
  // The most copied between two reports and cancel checks (0: kCopyChunkSize).
  std::uint64_t m_ChunkSize = kCopyChunkSize;
};

// One stream's place in the item: its number in the stream list, its size,
// and the bytes of it copied so far.
struct StreamProgress {
  std::uint32_t m_Number = 0;
  std::uint64_t m_Size = 0;
  std::uint64_t m_Transferred = 0;
};

// Copies bytes [start, start + length) of `source` to the same offsets of
// `destination` in chunks of at most the progress's chunk size, reporting
// after each chunk and reading the cancel flag. 0, 995 or an error code.
[[nodiscard]] ErrorCode CopyRangeMapped(platform::CopyItem& source, platform::CopyItem& destination,
                                        ItemProgress& progress, StreamProgress& stream, std::uint64_t start,
                                        std::uint64_t length);

// Copies only the allocated ranges of a sparse source onto a destination
// marked sparse and sized to the source, so holes stay holes (at the end too).
[[nodiscard]] ErrorCode CopySparseRanges(platform::CopyItem& source, platform::CopyItem& destination,
                                         ItemProgress& progress, std::uint32_t streamNumber);

// Copies the named streams from index `firstIndex` of the stream list on.
// Always 0: a stream that fails adds a record of kind 30 to `errors`.
[[nodiscard]] ErrorCode CopyAlternateStreams(std::u16string_view sourcePath, platform::CopyItem& source,
                                             std::u16string_view destinationPath, ItemProgress& progress,
                                             std::uint32_t firstIndex, FailureList& errors);

// 0, or 5 when the attributes cannot be written. A source without extended
// attributes, or a file system without them, is not an error.
[[nodiscard]] ErrorCode CopyExtendedAttributes(platform::CopyItem& source, platform::CopyItem& destination);

// Reads the item's security descriptor into the caller's buffer, growing it
// when it is too small. 0, kErrNotEnoughMemory when a larger buffer cannot be
// had, or the query's error.
[[nodiscard]] ErrorCode QuerySecurityDescriptor(const platform::CopyItem& item, SecurityBuffer& buffer);

// Carries the security of `source` over to `destination` (links are not
// followed on either side). 0; 1 when either side cannot be opened; another
// non-zero code when the read or write fails.
[[nodiscard]] ErrorCode CopySecurity(DestinationTree& tree, std::u16string_view source,
                                     std::u16string_view destination, SecurityBuffer& buffer);

// Gives `destination` the owner of `source` as far as the process may set it
// (FCOPY_KEEP_OWNER and FCOPY_KEEP_ACLS in `copyFlags` choose the parts; a
// link is taken as itself on both sides, dangling or not). 0 when nothing is
// asked; 1 when either side cannot be opened; else the change's error.
[[nodiscard]] ErrorCode KeepSecurity(DestinationTree& tree, std::u16string_view source,
                                     std::u16string_view destination, std::uint32_t copyFlags);

// Brings the destination's compression in line with the source's (both
// ways). 2 when the destination attributes are 0xFFFFFFFF; 0 when the
// compressed bits already agree; otherwise the failing open's or control
// call's error.
[[nodiscard]] ErrorCode SyncCompression(DestinationTree& tree, std::u16string_view source,
                                        std::u16string_view destination, std::uint32_t sourceAttributes,
                                        std::uint32_t destinationAttributes);

// The raw copy of an encrypted item (Windows): the import's result, or the
// failing open's error.
[[nodiscard]] ErrorCode CopyEncryptedRaw(std::u16string_view source, std::u16string_view destination,
                                         ProgressRoutine progress, void* progressData, std::uint64_t total,
                                         std::uint32_t flags);

}  // namespace tnv
