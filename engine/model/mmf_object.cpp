/*
 * Opens a file, maps part of it read-only and later moves that view along the file. Open gets the
 * file, the mapping and the first view in that order, each built on the one before; MapRange then
 * keeps or replaces only the view. A failure in either leaves a record in the failure list and
 * closes the object. The guarded functions do the reading, because touching a mapped page can
 * fault.
 */
#include "engine/model/mmf_object.h"

#include <algorithm>
#include <cstring>

#include "engine/model/diagnostics.h"
#include "engine/model/shared_failure_list.h"
#include "links/path_forms.h"
#include "platform/read_guard.h"

namespace tnv {
namespace {

// GuardedRead hands its callback one untyped pointer, so the arguments travel in a struct. The
// callback casts back to the type its caller passed, so the two must change together.
struct CopyRequest {
  void* m_Destination;
  const void* m_Source;
  std::size_t m_Length;
};

void CopyBytes(void* context) {
  auto* request = static_cast<CopyRequest*>(context);
  std::memcpy(request->m_Destination, request->m_Source, request->m_Length);
}

struct UpdateRequest {
  MD5* m_Md5;
  const void* m_Data;
  std::uint64_t m_Length;
};

void UpdateDigest(void* context) {
  auto* request = static_cast<UpdateRequest*>(context);
  request->m_Md5->Update(request->m_Data, request->m_Length);
}

struct LanesRequest {
  MD5* const* m_Digests;
  const void* const* m_Data;
  std::size_t m_Count;
  std::uint64_t m_Length;
};

void UpdateDigests(void* context) {
  auto* request = static_cast<LanesRequest*>(context);
  MD5::UpdateLanes(request->m_Digests, request->m_Data, request->m_Count, request->m_Length);
}

}  // namespace

int MmfObject::Open(std::u16string_view path, SharedFailureList& failures, std::uint64_t offset,
                    std::uint64_t length) {
  Close();
  const auto fail = [&](std::uint32_t kind, ErrorCode error, int result) {
    failures.Append(PathNameStatus(kind, WithoutLongPathPrefix(path), error));
    Close();
    return result;
  };
  ErrorCode error = platform::OpenFileForMapping(path, m_File, m_Size);
  if (error != kErrSuccess) return fail(kFailMergeOpen, error, -1);
  error = platform::CreateReadOnlyMapping(m_File, m_Size, m_Mapping);
  if (error != kErrSuccess) return fail(kFailMergeOpen, error, -2);
  // Comparing with m_Size - offset avoids the wrap that offset + length could have, and the first
  // test keeps the subtraction from going below zero. With a size of 100 and an offset of 80, a
  // length of 50 becomes 20.
  if (offset != 0 && (offset >= m_Size || length > m_Size - offset)) {
    // A file that has shrunk to the offset or below has nothing left there;
    // the view is refused rather than cut to nothing.
    length = offset < m_Size ? m_Size - offset : 0;
  }
  // The first view is read a page at a time: most files part after their
  // first bytes.
  error = MapView(offset, length, false);
  if (error != kErrSuccess) return fail(kFailMergeView, error, -3);
  // Close leaves this flag alone, so without the reset a reopened object could keep true from its
  // last view and MapRange would skip the fill.
  m_Filled = false;
  m_ViewOffset = offset;
  return 0;
}

int MmfObject::MapRange(std::u16string_view path, SharedFailureList& failures, std::uint64_t offset,
                        std::uint64_t length, std::uint64_t window) {
  if (Holds(offset, length)) {
    // The first view, read a page at a time so far, is now read on: its
    // pages come at once.
    if (!m_Filled && m_Batch != nullptr) m_Batch->Fill(m_View);
    if (!m_Filled && m_Batch == nullptr) platform::FillView(m_View);
    m_Filled = true;
    return 0;
  }
  ErrorCode error = kErrAccessDenied;  // the file is shorter than the range now
  if (m_Mapping.IsOpen() && offset <= m_Size && length <= m_Size - offset) {
    // The check above ensures that `length` bytes remain, so the cut only ever shortens the
    // window: with size 100, offset 90, length 4 and window 16, 10 bytes are mapped.
    const std::uint64_t mapped = std::min(std::max(length, window), m_Size - offset);
    if (m_View.IsMapped() && m_View.Unmap() != kErrSuccess) Diagnose("### MMF: UnmapViewofFile failed");
    // A piece is read whole.
    error = MapView(offset, mapped, true);
    if (error == kErrSuccess) {
      m_Filled = true;
      m_ViewOffset = offset;
      return 0;
    }
  }
  failures.Append(PathNameStatus(kFailMergeView, WithoutLongPathPrefix(path), error));
  Close();
  return -3;
}

ErrorCode MmfObject::MapView(std::uint64_t offset, std::uint64_t length, bool fill) {
  if (m_Batch != nullptr) return m_Batch->Map(m_Mapping, offset, length, fill, m_View);
  return platform::MapReadOnlyView(m_Mapping, offset, length, m_View);
}

// The mapping stays open too, so MapRange can map a new view afterwards.
void MmfObject::ForgetView() {
  if (m_View.IsMapped() && m_View.Unmap() != kErrSuccess) Diagnose("### MMF: UnmapViewofFile failed");
  m_ViewOffset = 0;
}

// Releases in the reverse of the order in which Open acquires. A step that fails does not stop the
// next, and the checks let it run on a closed or half-opened object.
void MmfObject::Close() {
  if (m_View.IsMapped() && m_View.Unmap() != kErrSuccess) Diagnose("### MMF: UnmapViewofFile failed");
  if (m_Mapping.IsOpen() && m_Mapping.Close() != kErrSuccess) Diagnose("### MMF: DeleteFileMap failed");
  if (m_File.IsOpen() && m_File.Close() != kErrSuccess) Diagnose("### MMF: CloseFile failed");
  m_ViewOffset = 0;
}

bool GuardedCopy(void* destination, const void* source, std::size_t length) {
  CopyRequest request{destination, source, length};
  return platform::GuardedRead(CopyBytes, &request);
}

bool GuardedUpdate(MD5& md5, const void* data, std::uint64_t length) {
  UpdateRequest request{&md5, data, length};
  return platform::GuardedRead(UpdateDigest, &request);
}

bool GuardedUpdateLanes(MD5* const digests[], const void* const data[], std::size_t count, std::uint64_t length) {
  LanesRequest request{digests, data, count, length};
  return platform::GuardedRead(UpdateDigests, &request);
}

}  // namespace tnv
