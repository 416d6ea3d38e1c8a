/*
 * Subclasses the sheet window: each message goes to the previous procedure first, and selected
 * commands get extra work afterwards. The model and the previous procedure are kept in globals
 * from installation until WM_NCDESTROY, so the model must live that long.
 */
#include "config/win32/sheet_window_procedure.h"

#include "config/page_ids.h"
#include "config/win32/about_dialog.h"

namespace tnv::config::win32 {
namespace {

// Process-wide, as there is one sheet per process.
WNDPROC g_PreviousProcedure = nullptr;
PropertySheetModel* g_SheetModel = nullptr;

LRESULT CALLBACK SheetWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The sheet first: the pages have stored everything before a restart.
  const WNDPROC previous = g_PreviousProcedure;
  const LRESULT result = ::CallWindowProcW(previous, window, message, wParam, lParam);
  if (message == WM_COMMAND) {
    const int command = LOWORD(wParam);
    // The previous procedure may have destroyed the window meanwhile, which clears the model.
    if ((command == ids::kCommandOk || command == ids::kCommandApply) && g_SheetModel != nullptr)
      g_SheetModel->OnCommand(command);
  } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == static_cast<WPARAM>(ids::kSystemCommandAbout)) {
    // Windows uses the low four bits of wParam itself, hence the mask: 0x12 still counts as 0x10.
    ShowAboutDialog(window);
  } else if (message == WM_NCDESTROY) {
    g_SheetModel = nullptr;
    g_PreviousProcedure = nullptr;
  }
  return result;
}

}  // namespace

void InstallSheetWindowProcedure(HWND sheet, PropertySheetModel& model) {
  g_SheetModel = &model;
  g_PreviousProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SheetWindowProcedure)));
}

}  // namespace tnv::config::win32
