// Read-only memory-mapped views of file ranges, for comparing file contents
// without reading whole files into memory: a file opened for mapping, a
// mapping of it, and views of ranges at offsets that are multiples of the
// allocation granularity (AddressSpace). On Windows these are a file handle,
// a section and a view; on Linux the descriptor, the size it had when the
// mapping was made, and an mmap of the range.
//
// Reading a view can fault when the file shrinks or its medium fails after
// the view was made; such reads go through the guard of read_guard.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/file.h"

namespace tnv::platform {

// The mapping object of one file. Views made from it stay valid after it is
// closed.
class FileMapping {
 public:
  FileMapping() = default;
  FileMapping(FileMapping&& other) noexcept : m_Native(other.m_Native), m_Size(other.m_Size) {
    other.m_Native = kInvalid;
  }
  FileMapping& operator=(FileMapping&& other) noexcept {
    if (this != &other) {
      (void)Close();  // a failed close of the old mapping leaves nothing to do
      m_Native = other.m_Native;
      m_Size = other.m_Size;
      other.m_Native = kInvalid;
    }
    return *this;
  }
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping() { (void)Close(); }  // nobody to tell in a destructor

  bool IsOpen() const { return m_Native != kInvalid; }
  // The largest range end a view may have: the file's size when the mapping
  // was made.
  std::uint64_t Size() const { return m_Size; }
  std::intptr_t Native() const { return m_Native; }
  [[nodiscard]] ErrorCode Close();

  static constexpr std::intptr_t kInvalid = -1;

 private:
  friend ErrorCode CreateReadOnlyMapping(const FileHandle& file, std::uint64_t size, FileMapping& out);
  std::intptr_t m_Native = kInvalid;  // the section (Windows) or the file's descriptor, not owned (Linux)
  std::uint64_t m_Size = 0;
};

class ViewBatch;

// One mapped range of a file. A view made in a ViewBatch belongs to the
// batch: unmapping it only forgets it, and the batch gives it back.
class MappedView {
 public:
  MappedView() = default;
  MappedView(MappedView&& other) noexcept
      : m_Base(other.m_Base), m_Length(other.m_Length), m_InBatch(other.m_InBatch) {
    other.m_Base = nullptr;
    other.m_Length = 0;
    other.m_InBatch = false;
  }
  MappedView& operator=(MappedView&& other) noexcept {
    if (this != &other) {
      (void)Unmap();  // a failed unmap of the old view leaves nothing to do
      m_Base = other.m_Base;
      m_Length = other.m_Length;
      m_InBatch = other.m_InBatch;
      other.m_Base = nullptr;
      other.m_Length = 0;
      other.m_InBatch = false;
    }
    return *this;
  }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  ~MappedView() { (void)Unmap(); }  // nobody to tell in a destructor

  bool IsMapped() const { return m_Base != nullptr; }
  const unsigned char* Data() const { return m_Base; }
  std::size_t Length() const { return m_Length; }
  [[nodiscard]] ErrorCode Unmap();

 private:
  friend ErrorCode MapReadOnlyView(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length,
                                   MappedView& out);
  friend class ViewBatch;
  const unsigned char* m_Base = nullptr;
  std::size_t m_Length = 0;
  bool m_InBatch = false;
};

// Makes the pages of a view present at once, before it is read whole: one
// call instead of a page fault every few pages. Only a hint: nothing is
// reported, and where the system has no such call nothing happens.
void FillView(const MappedView& view);

// The views that one thread maps while it compares a group of files, given
// back together. On Linux, giving back a view whose pages were read makes
// the kernel flush the address translations of the whole process, and in a
// virtual machine such a flush can cost a hundred times the reading of a
// page; a batch lays its views side by side in address space it holds, so
// that one call gives back all of them. On Windows each view is unmapped on
// its own.
class ViewBatch {
 public:
  ViewBatch() = default;
  ViewBatch(const ViewBatch&) = delete;
  ViewBatch& operator=(const ViewBatch&) = delete;
  ~ViewBatch() { (void)ReleaseAll(); }  // nobody to tell in a destructor

  // Maps [offset, offset + length) of the mapping read-only into the batch,
  // as MapReadOnlyView does. With `fill`, the view's pages are made present
  // at once (for a range that is read whole), instead of fault by fault.
  [[nodiscard]] ErrorCode Map(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length, bool fill,
                              MappedView& out);
  // FillView on a view of the batch mapped without `fill`.
  void Fill(const MappedView& view);
  // Gives back every view mapped since the last release. Views made from
  // the batch must not be read afterwards; their MappedView objects only
  // forget them.
  [[nodiscard]] ErrorCode ReleaseAll();
  // The memory that the views held since the last release take: a filled
  // view whole, any other view its first page (the pages that are read).
  std::uint64_t HeldBytes() const { return m_Held; }

 private:
  struct Region {
    unsigned char* m_Base = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Used = 0;
  };
  std::vector<Region> m_Regions;  // Linux: reserved address space; Windows: one per view
  std::uint64_t m_Held = 0;
};

// Opens an existing file for reading, others may read it meanwhile
// (GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), and gives its size. On
// Linux anything but a regular file is refused with kErrAccessDenied, so
// that no FIFO or device is ever opened for content.
[[nodiscard]] ErrorCode OpenFileForMapping(std::u16string_view path, FileHandle& out, std::uint64_t& size);

// A read-only mapping of the first `size` bytes of `file` (its whole size, as
// OpenFileForMapping gave it). An empty file cannot be mapped (1006,
// ERROR_FILE_INVALID).
[[nodiscard]] ErrorCode CreateReadOnlyMapping(const FileHandle& file, std::uint64_t size, FileMapping& out);

// Maps [offset, offset + length) of the mapping read-only. `offset` must be a
// multiple of the allocation granularity; a range that is empty or passes
// the mapping's size is refused (kErrAccessDenied), as Windows refuses it.
[[nodiscard]] ErrorCode MapReadOnlyView(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length,
                                        MappedView& out);

}  // namespace tnv::platform
