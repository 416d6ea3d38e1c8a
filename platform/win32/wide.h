// Helpers of the Windows backend: the system's UTF-16 strings travel to the
// wide API unchanged (wchar_t is 16 bits there), and handles are owned by
// RAII wrappers so that every path closes them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tnv::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide API takes UTF-16 units");

// A NUL-terminated copy for the wide API.
inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}
inline std::u16string FromWide(const wchar_t* text) { return FromWide(text, ::wcslen(text)); }

// A kernel handle closed on every path. Both "no handle" values of the API
// (NULL and INVALID_HANDLE_VALUE) count as empty.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : m_Handle(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : m_Handle(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      m_Handle = other.Release();
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  bool Valid() const { return m_Handle != nullptr && m_Handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_Handle; }
  HANDLE Release() {
    HANDLE h = m_Handle;
    m_Handle = nullptr;
    return h;
  }
  void Reset() {
    // Closing must not disturb the last error a caller is about to read.
    if (Valid()) {
      const DWORD saved = ::GetLastError();
      ::CloseHandle(m_Handle);
      ::SetLastError(saved);
    }
    m_Handle = nullptr;
  }

 private:
  HANDLE m_Handle = nullptr;
};

}  // namespace tnv::platform::win32
