// TnvConfig: the configuration program's Windows view.
//   --page N   starts with page N (in page order) selected, for screenshots.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "config/win32/tnv_config_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)instance, (void)previous, (void)commandLine, (void)show;  // the sheet decides how it is shown
  int page = 0;
  int count = 0;
  if (LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i + 1 < count; ++i)
      if (std::wcscmp(arguments[i], L"--page") == 0) page = static_cast<int>(std::wcstol(arguments[i + 1], nullptr, 10));
    ::LocalFree(arguments);
  }
  tnv::config::win32::CTnvConfigApp app;
  app.InitInstance();
  return app.Run(page);
}
