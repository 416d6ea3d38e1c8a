#include "config/win32/about_dialog.h"

#include "config/module_version.h"
#include "config/page_ids.h"
#include "config/win32/win32_window_node.h"

namespace tnv::config::win32 {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;  // no creation data
  switch (message) {
    case WM_INITDIALOG:
      InitialiseAboutDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void InitialiseAboutDialog(HWND dialog) {
  // The module is named, not taken from the running process: the version is
  // TnvConfig.exe's wherever the dialog is shown from.
  SetItemText(dialog, ids::kAboutVersionText, AboutVersionLine(u"TnvConfig.exe"));
}

void ShowAboutDialog(HWND owner) {
  (void)::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ids::kAboutDialog), owner, AboutProc, 0);
}

}  // namespace tnv::config::win32
