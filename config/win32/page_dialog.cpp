/*
 * Creates a page's dialog window and routes its messages to the PageDialog object behind it. The
 * object's address travels as the creation parameter and is kept in the window's DWLP_USER slot,
 * where later messages find it. The object must therefore outlive its window.
 */
#include "config/win32/page_dialog.h"

#include "config/win32/win32_window_node.h"

namespace tnv::config::win32 {

HWND PageDialog::Create(HWND sheet, const RECT& area) {
  HWND window = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(Page().TemplateId()), sheet,
                                     DialogProc, reinterpret_cast<LPARAM>(this));
  if (window == nullptr) return nullptr;
  ::SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
  return window;
}

INT_PTR CALLBACK PageDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* page = reinterpret_cast<PageDialog*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    // Set before OnInitDialog, which reaches the controls through it.
    page->m_Window = window;
    TranslateDialog(window);
    page->Page().Initialise();
    page->OnInitDialog();
    return FALSE;  // the sheet decides where the focus goes
  }
  auto* page = reinterpret_cast<PageDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find the slot still empty.
  if (page == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return page->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_DRAWITEM:
      return page->OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_DESTROY:
      // Window() must not return a destroyed handle.
      page->m_Window = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace tnv::config::win32
