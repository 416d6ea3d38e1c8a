// The read-only mapped view of a file range that duplicate merging keeps
// with an entry while it compares the file's content, and the guarded reads
// out of such views. Entries own the object (m_Mmf).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/model/md5.h"
#include "platform/file.h"
#include "platform/mapped_view.h"

namespace tnv {

class SharedFailureList;

class MmfObject {
 public:
  MmfObject() = default;
  // Views of an object made with a batch are mapped into the batch, which
  // gives them back (ViewBatch::ReleaseAll); the object only forgets them.
  explicit MmfObject(platform::ViewBatch* batch) : m_Batch(batch) {}
  MmfObject(const MmfObject&) = delete;
  MmfObject& operator=(const MmfObject&) = delete;
  virtual ~MmfObject() { Close(); }

  // Opens the file at `path` and maps [offset, offset + length) of it. When
  // the offset is not 0 and the range passes the file's end, the length is
  // cut to the end. 0 when the view is mapped; otherwise a record is
  // appended to `failures` (the path without its long-path prefix and the
  // error) and the object is closed again: -1 the file could not be opened
  // (kind 26), -2 its mapping could not be made (kind 26), -3 the view could
  // not be mapped (kind 27).
  [[nodiscard]] int Open(std::u16string_view path, SharedFailureList& failures, std::uint64_t offset,
                         std::uint64_t length);
  // Makes [offset, offset + length) of the open file readable: keeps the
  // view when it holds the range already, otherwise maps a new one from
  // `offset`, `window` bytes long or as long as the range (cut at the end of
  // the file). 0 when the range is readable; -3 with a record of kind 27
  // (the object is closed) when it cannot be mapped, also when the file has
  // become shorter than the range.
  [[nodiscard]] int MapRange(std::u16string_view path, SharedFailureList& failures, std::uint64_t offset,
                             std::uint64_t length, std::uint64_t window);
  // The bytes at file offset `offset`, which a mapped range holds.
  const unsigned char* At(std::uint64_t offset) const { return m_View.Data() + (offset - m_ViewOffset); }
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return m_View.IsMapped() && offset >= m_ViewOffset && offset - m_ViewOffset <= m_View.Length() &&
           length <= m_View.Length() - (offset - m_ViewOffset);
  }
  bool IsOpen() const { return m_File.IsOpen(); }

  // Unmaps the view, closes the mapping and the file; each that fails is a
  // diagnostic line (engine/model/diagnostics.h). The object can be opened
  // again.
  void Close();
  // Lets go of the view and keeps the file open (before the object's batch
  // gives its views back).
  void ForgetView();

  const unsigned char* View() const { return m_View.Data(); }
  std::size_t ViewLength() const { return m_View.Length(); }
  // The file's size when it was opened last.
  std::uint64_t FileSize() const { return m_Size; }

 private:
  [[nodiscard]] ErrorCode MapView(std::uint64_t offset, std::uint64_t length, bool fill);

  platform::ViewBatch* m_Batch = nullptr;
  platform::FileHandle m_File;
  platform::FileMapping m_Mapping;
  platform::MappedView m_View;
  std::uint64_t m_ViewOffset = 0;  // where in the file the view starts
  bool m_Filled = false;           // the view's pages were made present at once
  std::uint64_t m_Size = 0;
};

// Copies `length` bytes out of a mapped view; false when reading the view
// faulted (the file shrank or its medium failed), and then `destination`
// holds an unknown part of them.
[[nodiscard]] bool GuardedCopy(void* destination, const void* source, std::size_t length);

// md5.Update(data, length) over a mapped view; false when reading the view
// faulted, and then the digest state is spoilt.
[[nodiscard]] bool GuardedUpdate(MD5& md5, const void* data, std::uint64_t length);

// MD5::UpdateLanes over mapped views; false when reading any of them
// faulted, and then all the digest states are spoilt.
[[nodiscard]] bool GuardedUpdateLanes(MD5* const digests[], const void* const data[], std::size_t count,
                                      std::uint64_t length);

}  // namespace tnv
