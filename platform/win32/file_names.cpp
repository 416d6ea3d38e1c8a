/*
 * Finds the hard-link names of a file by asking Windows for one after another until it reports the
 * end. Windows gives each name relative to its volume, so the drive part of the caller's path is
 * put in front. The two calls are looked up in kernel32 at run time, so a system without them
 * yields an error code here.
 */
#include "platform/file_names.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

constexpr DWORD kNameBufferChars = 8192;
constexpr std::uint32_t kNtfsLinkLimit = 1023;
constexpr ErrorCode kErrProcNotFound = 127;

using FindFirstFileNameFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, LPDWORD, PWSTR);
using FindNextFileNameFn = BOOL(WINAPI*)(HANDLE, LPDWORD, PWSTR);

// The volume part that the listed (volume-relative) names go behind: the
// long-path prefix and the drive ("\\?\C:") or the drive alone ("C:").
std::u16string_view VolumePart(std::u16string_view path) {
  if (path.size() >= 6 && path.substr(0, 4) == u"\\\\?\\" && path[5] == u':') return path.substr(0, 6);
  if (path.size() >= 2 && path[1] == u':') return path.substr(0, 2);
  // No drive letter: a relative path or a share such as "\\server\share\f" ends here, and
  // ListFileNames refuses it.
  return {};
}

template <typename Fn>
Fn Kernel32Function(const char* name) {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)));
}

}  // namespace

ErrorCode ListFileNames(std::u16string_view path, std::vector<std::u16string>& names) {
  names.clear();
  const auto findFirst = Kernel32Function<FindFirstFileNameFn>("FindFirstFileNameW");
  const auto findNext = Kernel32Function<FindNextFileNameFn>("FindNextFileNameW");
  if (findFirst == nullptr || findNext == nullptr) return kErrProcNotFound;
  const std::u16string_view volume = VolumePart(path);
  if (volume.empty()) return kErrInvalidParameter;
  std::wstring buffer(kNameBufferChars, L'\0');
  // Capacity in characters going in, length used coming out, hence the reset before each further
  // call.
  DWORD length = kNameBufferChars;
  HANDLE find = findFirst(win32::Wide(path).c_str(), 0, &length, buffer.data());
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError();
  ErrorCode result = kErrSuccess;
  for (;;) {
    std::u16string name(volume);
    name += win32::FromWide(buffer.c_str());
    names.push_back(std::move(name));
    length = kNameBufferChars;
    if (!findNext(find, &length, buffer.data())) {
      const DWORD error = ::GetLastError();
      // The end of the list is the normal way out; after another error, names still holds those
      // found so far.
      if (error != ERROR_HANDLE_EOF) result = error;
      break;
    }
  }
  ::FindClose(find);
  return result;
}

ErrorCode HardLinkLimit(std::u16string_view, std::uint32_t& limit) {
  limit = kNtfsLinkLimit;
  return kErrSuccess;
}

}  // namespace tnv::platform
