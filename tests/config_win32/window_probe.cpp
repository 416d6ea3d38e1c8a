// window_probe: finds a top-level window by its title for the Windows test
// stage, which runs TnvConfig under Wine and has no other way to reach its
// windows.
//   window_probe wait TITLE SECONDS   waits until the window is visible and
//                                     prints its rectangle "x y width height"
//   window_probe close TITLE          posts WM_CLOSE to it
//   window_probe syscommand TITLE N   posts the system command N to it (as
//                                     a choice in its system menu does)
//   window_probe text TITLE ID        prints the text of its control ID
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

HWND FindOrSay(const wchar_t* title) {
  HWND window = ::FindWindowW(nullptr, title);
  if (window == nullptr) std::fprintf(stderr, "window_probe: no window \"%ls\"\n", title);
  return window;
}

int Post(const wchar_t* title, UINT message, WPARAM wParam) {
  HWND window = FindOrSay(title);
  return window != nullptr && ::PostMessageW(window, message, wParam, 0) ? 0 : 1;
}

int Text(const wchar_t* title, int id) {
  HWND window = FindOrSay(title);
  if (window == nullptr) return 1;
  wchar_t text[512] = {};
  // WM_GETTEXT works across processes for the standard controls.
  ::SendDlgItemMessageW(window, id, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  std::printf("%ls\n", text);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"wait") == 0) return Wait(argv[2], std::wcstol(argv[3], nullptr, 10));
  if (argc == 3 && std::wcscmp(argv[1], L"close") == 0) return Post(argv[2], WM_CLOSE, 0);
  if (argc == 4 && std::wcscmp(argv[1], L"syscommand") == 0)
    return Post(argv[2], WM_SYSCOMMAND, static_cast<WPARAM>(std::wcstoul(argv[3], nullptr, 10)));
  if (argc == 4 && std::wcscmp(argv[1], L"text") == 0)
    return Text(argv[2], static_cast<int>(std::wcstol(argv[3], nullptr, 10)));
  std::fprintf(stderr, "usage: window_probe wait TITLE SECONDS | close TITLE | syscommand TITLE N | text TITLE ID\n");
  return 2;
}
