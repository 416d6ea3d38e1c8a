// window_probe: finds a top-level window by its title for the Windows test
// stage, which runs TnvConfig under Wine and has no other way to reach its
// windows.
//   window_probe wait TITLE SECONDS   waits until the window is visible and
//                                     prints its rectangle "x y width height"
//   window_probe close TITLE          posts WM_CLOSE to it
// Exit status 0 on success, 1 when no such window is there (in time), 2 for
// a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HWND FindVisibleWindow(const wchar_t* title) {
  HWND window = ::FindWindowW(nullptr, title);
  return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
}

int Wait(const wchar_t* title, long seconds) {
  for (long waited = 0; waited <= seconds * 10; ++waited) {
    if (HWND window = FindVisibleWindow(title)) {
      RECT rect{};
      ::GetWindowRect(window, &rect);
      std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
      return 0;
    }
    ::Sleep(100);
  }
  std::fprintf(stderr, "window_probe: no window \"%ls\" after %ld s\n", title, seconds);
  return 1;
}

int Close(const wchar_t* title) {
  HWND window = ::FindWindowW(nullptr, title);
  if (window == nullptr) {
    std::fprintf(stderr, "window_probe: no window \"%ls\"\n", title);
    return 1;
  }
  return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"wait") == 0) return Wait(argv[2], std::wcstol(argv[3], nullptr, 10));
  if (argc == 3 && std::wcscmp(argv[1], L"close") == 0) return Close(argv[2]);
  std::fprintf(stderr, "usage: window_probe wait TITLE SECONDS | close TITLE\n");
  return 2;
}
