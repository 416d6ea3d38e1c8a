// The content of one stream: a whole range in chunks (16 MiB unless a test
// asks for less), or only the allocated ranges of a sparse stream.
#include <algorithm>

#include "engine/copy/copy_file_full.h"

namespace tnv {

std::uint64_t StreamTotal(const platform::CopyItem& item, std::uint64_t* unnamed) {
  if (unnamed != nullptr) *unnamed = 0;
  std::vector<platform::StreamEntry> streams;
  if (platform::ListStreams(item, streams) != kErrSuccess || streams.empty() || streams.front().m_Name.empty())
    return 0;
  std::uint64_t total = 0;
  for (const platform::StreamEntry& stream : streams) {
    total += stream.m_Size;
    if (unnamed != nullptr && stream.m_Name == u"::$DATA") *unnamed = stream.m_Size;
  }
  return total;
}

ErrorCode CopyRangeMapped(platform::CopyItem& source, platform::CopyItem& destination, ItemProgress& progress,
                          StreamProgress& stream, std::uint64_t start, std::uint64_t length) {
  if (length == 0) return kErrSuccess;  // no mapping for an empty stream
  // A zero chunk would never advance.
  const std::uint64_t chunkSize = progress.m_ChunkSize != 0 ? progress.m_ChunkSize : kCopyChunkSize;
  platform::RangeSource view;
  const ErrorCode opened = platform::OpenRangeSource(source, stream.m_Size, view);
  if (opened != kErrSuccess) return opened;
  ErrorCode result = kErrSuccess;
  const std::uint64_t end = start + length;
  for (std::uint64_t offset = start; offset < end;) {
    const std::uint64_t chunk = std::min(chunkSize, end - offset);
    const ErrorCode written = view.CopyChunk(destination, offset, chunk);
    if (written != kErrSuccess) return written;
    // The cancel flag stops the copy after the chunk in hand.
    if (progress.m_Cancel != nullptr && progress.m_Cancel->load(std::memory_order_relaxed) == 1)
      return kErrOperationAborted;
    if (progress.m_Routine != nullptr) {
      progress.m_Transferred += chunk;
      stream.m_Transferred += chunk;
      const std::uint32_t answer =
          progress.m_Routine(progress.m_Total, progress.m_Transferred, stream.m_Size, stream.m_Transferred,
                             stream.m_Number, 0, source.m_Native, destination.m_Native, progress.m_Data);
      // Cancel or stop from the routine: the range still goes to its end.
      if (answer == kProgressCancel || answer == kProgressStop) result = kErrOperationAborted;
    }
    offset += chunk;
  }
  return result;
}

ErrorCode CopySparseRanges(platform::CopyItem& source, platform::CopyItem& destination, ItemProgress& progress,
                           std::uint32_t streamNumber) {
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
  StreamProgress stream{streamNumber, size, 0};
  for (const platform::ByteRange& range : ranges) {
    if (result != kErrSuccess) break;
    result = CopyRangeMapped(source, destination, progress, stream, range.m_Offset, range.m_Length);
  }
  return result;
}

}  // namespace tnv
