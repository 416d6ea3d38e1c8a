#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

// 0, 1 and 2 name the standard streams, as the descriptors do on POSIX, so
// that portable code can write to FileHandle(1). No kernel handle has these
// values (handles are multiples of four).
bool IsStandardStream(std::intptr_t native) { return native >= 0 && native <= 2; }

HANDLE AsHandle(std::intptr_t native) {
  if (IsStandardStream(native)) {
    constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    return ::GetStdHandle(kStreams[native]);
  }
  return reinterpret_cast<HANDLE>(native);
}

// One ReadFile or WriteFile moves at most a DWORD's worth of bytes.
constexpr std::size_t kMaxChunk = std::numeric_limits<DWORD>::max() & ~std::size_t{0xFFFF};

}  // namespace

ErrorCode FileHandle::Read(void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  if (!::ReadFile(AsHandle(m_Native), buffer, static_cast<DWORD>(std::min(size, kMaxChunk)), &n, nullptr)) {
    const DWORD error = ::GetLastError();
    // A pipe whose writer has gone, or a read at the end, is the end of the data.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return kErrSuccess;
    return error;
  }
  got = n;
  return kErrSuccess;
}

ErrorCode FileHandle::Write(const void* buffer, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (size > 0) {
    DWORD n = 0;
    if (!::WriteFile(AsHandle(m_Native), p, static_cast<DWORD>(std::min(size, kMaxChunk)), &n, nullptr))
      return ::GetLastError();
    if (n == 0) return kErrDiskFull;
    p += n;
    size -= n;
  }
  return kErrSuccess;
}

ErrorCode FileHandle::Size(std::uint64_t& size) const {
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(AsHandle(m_Native), &value)) return ::GetLastError();
  size = static_cast<std::uint64_t>(value.QuadPart);
  return kErrSuccess;
}

ErrorCode FileHandle::Close() {
  if (m_Native == kInvalid) return kErrSuccess;
  const std::intptr_t native = Release();
  if (IsStandardStream(native)) return kErrSuccess;  // the process's streams stay open
  if (!::CloseHandle(AsHandle(native))) return ::GetLastError();
  return kErrSuccess;
}

ErrorCode OpenFile(std::u16string_view path, OpenMode mode, FileHandle& out) {
  const std::wstring native = win32::Wide(path);
  if (mode == OpenMode::Read) {
    HANDLE h = ::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    out = FileHandle(reinterpret_cast<std::intptr_t>(h));
    return kErrSuccess;
  }

  // Writers open the name itself, never what a reparse point at the last
  // component leads to, and refuse to write through one. Appending asks for
  // append access only, so every write lands at the end.
  const DWORD access =
      mode == OpenMode::WriteAppend ? (FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE) : (GENERIC_WRITE | FILE_READ_ATTRIBUTES);
  win32::UniqueHandle h(::CreateFileW(native.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.Valid()) return ::GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.Get(), &info)) return ::GetLastError();
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return kErrAccessDenied;
  if (mode == OpenMode::WriteTruncate && !::SetEndOfFile(h.Get())) return ::GetLastError();
  out = FileHandle(reinterpret_cast<std::intptr_t>(h.Release()));
  return kErrSuccess;
}

ErrorCode DuplicateStandardOutput(FileHandle& out) {
  out = FileHandle(1);  // a standard stream, which Close leaves open
  return kErrSuccess;
}

}  // namespace tnv::platform
