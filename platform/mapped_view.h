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

// One mapped range of a file.
class MappedView {
 public:
  MappedView() = default;
  MappedView(MappedView&& other) noexcept : m_Base(other.m_Base), m_Length(other.m_Length) {
    other.m_Base = nullptr;
    other.m_Length = 0;
  }
  MappedView& operator=(MappedView&& other) noexcept {
    if (this != &other) {
      (void)Unmap();  // a failed unmap of the old view leaves nothing to do
      m_Base = other.m_Base;
      m_Length = other.m_Length;
      other.m_Base = nullptr;
      other.m_Length = 0;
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
  const unsigned char* m_Base = nullptr;
  std::size_t m_Length = 0;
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
