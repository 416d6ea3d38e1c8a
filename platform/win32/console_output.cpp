#include "platform/console_output.h"

#include <windows.h>

#include <string>

#include "platform/text.h"
#include "platform/win32/wide.h"

namespace tnv::platform {

// A console takes the wide text as it stands; a pipe or file gets UTF-8.
void PrintToConsole(std::u16string_view text) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(out, &mode)) {
    const std::wstring wide = win32::Wide(text);
    ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes = Utf16ToUtf8(text);
  ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool StandardOutputIsTerminal() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode) != 0;
}

// Windows has no such signal: a write into a pipe without a reader fails.
void KeepRunningWhenOutputCloses() {}

}  // namespace tnv::platform
