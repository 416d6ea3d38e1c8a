// Named data streams and extended attributes of one item.
#include "engine/copy/copy_file_full.h"
#include "links/path_forms.h"

namespace tnv {

namespace {

// A path of 8191 units still passes the check in CopyOneStream; one of 8192 is refused, as no room
// is left for the terminator.
constexpr std::size_t kStreamPathUnits = 8192;  // terminator included
constexpr std::uint32_t kEaBufferStart = 0x10000;
constexpr int kEaAttempts = 4;  // a list that keeps growing is given up after this many reads

// The failure record's path: without the long-path prefix and cut at the
// first ":$", so that it ends with the file name, a colon and the bare name.
std::u16string StreamRecordPath(std::u16string_view streamPath) {
  // For a stream path ending in "a.txt:notes:$DATA" the first ":$" is the one before DATA, so the
  // record ends with "a.txt:notes". A path without ":$" is kept whole.
  std::u16string_view path = WithoutLongPathPrefix(streamPath);
  const std::size_t cut = path.find(u":$");
  if (cut != std::u16string_view::npos) path = path.substr(0, cut);
  return std::u16string(path);
}

// Opens both streams by their full names and picks the way to copy by the source's sparse
// attribute. Both items are local, so each return closes over whatever part was already written; a
// failed stream is not removed again.
[[nodiscard]] ErrorCode CopyOneStream(const std::u16string& sourceStream, const std::u16string& destinationStream,
                        ProgressRoutine progress, void* progressData, const CancelFlag* cancel,
                        std::uint64_t totalForProgress, std::uint64_t& itemTransferred, std::uint32_t index,
                        std::uint64_t chunkSize) {
  if (sourceStream.size() >= kStreamPathUnits || destinationStream.size() >= kStreamPathUnits)
    return kErrFilenameExcedRange;
  platform::CopyItem from;
  platform::CopyItem to;
  ErrorCode error = platform::OpenCopyItem(sourceStream, platform::kAccessSynchronize | platform::kAccessReadData,
                                           platform::kOpenExisting, platform::kFlagBackupSemantics, from);
  if (error != kErrSuccess) return error;
  // OpenAlways creates the stream if the destination lacks it and otherwise opens the old one with
  // its data still in place, which is why the size is set before the copy.
  error = platform::OpenCopyItem(destinationStream,
                                 platform::kAccessSynchronize | platform::kAccessReadData | platform::kAccessWriteData,
                                 platform::kOpenAlways, platform::kFlagBackupSemantics, to);
  if (error != kErrSuccess) return error;
  platform::BasicInformation info;
  // A failed query counts as not sparse: the stream is then copied in full, which gives the same
  // content but fills the holes.
  if (platform::QueryBasicInformation(from, info) == kErrSuccess && (info.m_Attributes & platform::kAttributeSparse))
    return CopySparseRanges(from, to, progress, progressData, cancel, totalForProgress, itemTransferred, index,
                            chunkSize);
  std::uint64_t size = 0;
  if (platform::FileSize(from, size) != kErrSuccess) return kErrAccessDenied;
  // Cuts off the tail of a longer old stream: 10 bytes copied over 50 must leave 10. For an empty
  // source this is the whole work, since CopyRangeMapped returns at once on length 0.
  error = platform::SetFileSize(to, size);
  if (error != kErrSuccess) return error;
  std::uint64_t streamTransferred = 0;
  return CopyRangeMapped(from, to, progress, progressData, cancel, totalForProgress, itemTransferred, index, 0, size,
                         streamTransferred, size, chunkSize);
}

}  // namespace

// Works through the stream list in order and gives each stream its own open and copy. A failure is
// recorded and the loop moves on, so one unreadable stream does not cost the item its others.
ErrorCode CopyAlternateStreams(std::u16string_view sourcePath, platform::CopyItem& source,
                               std::u16string_view destinationPath, ProgressRoutine progress, void* progressData,
                               const CancelFlag* cancel, std::uint64_t totalForProgress,
                               std::uint64_t& itemTransferred, std::uint32_t firstIndex, FailureList& errors,
                               std::uint64_t chunkSize) {
  std::vector<platform::StreamEntry> streams;
  // A list that cannot be read, is empty or starts with a nameless entry means there is nothing to
  // copy, not an error.
  if (platform::ListStreams(source, streams) != kErrSuccess || streams.empty() || streams.front().m_Name.empty())
    return kErrSuccess;
  // The index doubles as the stream number given to the progress routine, so it counts from the
  // start of the list, not from firstIndex.
  for (std::uint32_t index = firstIndex; index < streams.size(); ++index) {
    std::u16string from(sourcePath);
    std::u16string to(destinationPath);
    // Listed names bring their own leading colon, as in "::$DATA", so appending one to the file's
    // path gives the stream's full path.
    from += streams[index].m_Name;
    to += streams[index].m_Name;
    const ErrorCode error =
        CopyOneStream(from, to, progress, progressData, cancel, totalForProgress, itemTransferred, index, chunkSize);
    if (error != kErrSuccess) errors.emplace_back(kFailCopyStream, StreamRecordPath(to), error);
  }
  return kErrSuccess;
}

// Reads the list into a buffer that grows on overflow, then writes it in one call. Trouble on the
// reading side ends in success; only a failed write is reported.
ErrorCode CopyExtendedAttributes(platform::CopyItem& source, platform::CopyItem& destination) {
  std::vector<unsigned char> buffer(kEaBufferStart);
  for (int attempt = 0; attempt < kEaAttempts; ++attempt) {
    std::uint32_t returned = 0;
    switch (platform::QueryExtendedAttributes(source, buffer, returned)) {
      case platform::EaStatus::NoEas:
        return kErrSuccess;
      case platform::EaStatus::Success:
        // An empty list ends here, before the write, so the destination's attributes are not
        // touched.
        if (returned == 0) return kErrSuccess;
        // Any error of the write becomes access denied, the one failure code callers get from
        // here.
        return platform::SetExtendedAttributes(destination, buffer.data(), static_cast<std::uint32_t>(buffer.size())) ==
                       kErrSuccess
                   ? kErrSuccess
                   : kErrAccessDenied;
      case platform::EaStatus::Overflow: {
        std::uint32_t size = 0;
        if (platform::ExtendedAttributesSize(source, size) != kErrSuccess) return kErrSuccess;
        // A quarter is added in case the list grows before the next read: a reported 80000 bytes
        // gives a buffer of 100000.
        buffer.assign(static_cast<std::uint32_t>(size * 5u / 4u), 0);
        break;
      }
      case platform::EaStatus::Failed:
        return kErrSuccess;
    }
  }
  // Reached when the last attempt overflowed too; the attributes are then left out without an
  // error.
  return kErrSuccess;
}

}  // namespace tnv
