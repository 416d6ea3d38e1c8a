// The content of one stream: a whole range in chunks (16 MiB unless a test
// asks for less), or only the allocated ranges of a sparse stream.
#include <algorithm>

#include "engine/copy/copy_file_full.h"

namespace tnv {

std::uint64_t StreamTotal(const platform::CopyItem& item) {
  std::vector<platform::StreamEntry> streams;
  if (platform::ListStreams(item, streams) != kErrSuccess || streams.empty() || streams.front().m_Name.empty())
    return 0;
  std::uint64_t total = 0;
  for (const platform::StreamEntry& stream : streams) total += stream.m_Size;
  return total;
}

ErrorCode CopyRangeMapped(platform::CopyItem& source, platform::CopyItem& destination, ProgressRoutine progress,
                          void* progressData, const CancelFlag* cancel, std::uint64_t totalForProgress,
                          std::uint64_t& itemTransferred, std::uint32_t streamNumber, std::uint64_t start,
                          std::uint64_t length, std::uint64_t& streamTransferred, std::uint64_t streamSize,
                          std::uint64_t chunkSize) {
  if (length == 0) return kErrSuccess;  // no mapping for an empty stream
  if (chunkSize == 0) chunkSize = kCopyChunkSize;  // a zero chunk would never advance
  platform::RangeSource view;
  const ErrorCode opened = platform::OpenRangeSource(source, streamSize, view);
  if (opened != kErrSuccess) return opened;
  ErrorCode result = kErrSuccess;
  const std::uint64_t end = start + length;
  for (std::uint64_t offset = start; offset < end;) {
    const std::uint64_t chunk = std::min(chunkSize, end - offset);
    const ErrorCode written = view.CopyChunk(destination, offset, chunk);
    if (written != kErrSuccess) return written;
    // The cancel flag stops the copy after the chunk in hand.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed) == 1) return kErrOperationAborted;
    if (progress != nullptr) {
      itemTransferred += chunk;
      streamTransferred += chunk;
      const std::uint32_t answer = progress(totalForProgress, itemTransferred, streamSize, streamTransferred,
                                            streamNumber, 0, source.m_Native, destination.m_Native, progressData);
      // Cancel or stop from the routine: the range still goes to its end.
      if (answer == kProgressCancel || answer == kProgressStop) result = kErrOperationAborted;
    }
    offset += chunk;
  }
  return result;
}

ErrorCode CopySparseRanges(platform::CopyItem& source, platform::CopyItem& destination, ProgressRoutine progress,
                           void* progressData, const CancelFlag* cancel, std::uint64_t totalForProgress,
                           std::uint64_t& itemTransferred, std::uint32_t streamNumber, std::uint64_t chunkSize) {
  std::uint64_t size = 0;
  if (platform::FileSize(source, size) != kErrSuccess) return kErrAccessDenied;
  std::vector<platform::ByteRange> ranges;
  const ErrorCode listed = platform::AllocatedRanges(source, size, ranges);
  if (listed != kErrSuccess) return listed;
  platform::SetSparse(destination);
  // Emptied first: a destination written over in place must not keep its old
  // data where the source has holes.
  ErrorCode result = platform::SetFileSize(destination, 0);
  if (result == kErrSuccess) result = platform::SetFileSize(destination, size);
  std::uint64_t streamTransferred = 0;
  for (const platform::ByteRange& range : ranges) {
    if (result != kErrSuccess) break;
    result = CopyRangeMapped(source, destination, progress, progressData, cancel, totalForProgress, itemTransferred,
                             streamNumber, range.m_Offset, range.m_Length, streamTransferred, size, chunkSize);
  }
  return result;
}

}  // namespace tnv
