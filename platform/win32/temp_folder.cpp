#include "platform/temp_folder.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide.h"

namespace tnv::platform {

ErrorCode TempFolderPath(std::u16string& out) {
  // GetTempPathW gives the folder with its trailing backslash; a longer path
  // than the buffer reports the size it needs.
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return ::GetLastError();
    if (n < buffer.size()) {
      out = win32::FromWide(buffer.data(), n);
      return kErrSuccess;
    }
    buffer.resize(n + 1);
  }
}

}  // namespace tnv::platform
