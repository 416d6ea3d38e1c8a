// Plain files: open, read, write, close. An RAII handle over the native
// descriptor (a file descriptor on Linux, a HANDLE on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(std::intptr_t native) : m_Native(native) {}
  FileHandle(FileHandle&& other) noexcept : m_Native(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      (void)Close();  // a move has no one to tell; callers that care Close first
      m_Native = other.Release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { (void)Close(); }  // a destructor cannot report; callers that care Close first

  bool IsOpen() const { return m_Native != kInvalid; }
  std::intptr_t Native() const { return m_Native; }
  std::intptr_t Release() {
    const std::intptr_t n = m_Native;
    m_Native = kInvalid;
    return n;
  }

  // Reads up to `size` bytes; `got` is 0 at end of file.
  [[nodiscard]] ErrorCode Read(void* buffer, std::size_t size, std::size_t& got);
  // Writes all `size` bytes or fails.
  [[nodiscard]] ErrorCode Write(const void* buffer, std::size_t size);
  [[nodiscard]] ErrorCode Size(std::uint64_t& size) const;
  [[nodiscard]] ErrorCode Close();

  static constexpr std::intptr_t kInvalid = -1;

 private:
  std::intptr_t m_Native = kInvalid;
};

enum class OpenMode {
  Read,           // existing file, read only
  WriteTruncate,  // create or empty, write only
  WriteAppend,    // create or keep, write at the end
};

// Write modes never follow a symbolic link at the last component: a helper that
// runs with full rights must not become a writer of a file a link points to.
// New files get mode 0600 on Linux.
[[nodiscard]] ErrorCode OpenFile(std::u16string_view path, OpenMode mode, FileHandle& out);

// A handle of its own onto the process's standard output: closing it leaves
// standard output open.
[[nodiscard]] ErrorCode DuplicateStandardOutput(FileHandle& out);

}  // namespace tnv::platform
