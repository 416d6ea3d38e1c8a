// A page of the sheet as a modeless child dialog made from the page's
// template. It is created the first time the user selects the page, then
// translated and initialised from the page logic; its controls' messages go
// to the page logic's handlers.
#pragma once

#include <windows.h>

#include <functional>

#include "config/property_page.h"

namespace tnv::config::win32 {

class PageDialog {
 public:
  virtual ~PageDialog() = default;
  PageDialog(const PageDialog&) = delete;
  PageDialog& operator=(const PageDialog&) = delete;

  virtual PropertyPage& Page() = 0;
  // Creates the page's window inside `sheet`, on `area` (client
  // coordinates of the sheet). Null when the template cannot be loaded.
  HWND Create(HWND sheet, const RECT& area);
  HWND Window() const { return m_Window; }
  // Hands the fields' texts to the page logic before it stores them.
  virtual void BeforeApply() {}

  // Called after every handler that may have marked the page modified.
  std::function<void()> m_OnChanged;

 protected:
  PageDialog() = default;

  // After the page was translated and the page logic initialised.
  virtual void OnInitDialog() = 0;
  // A control's notification; true when the page handled it.
  virtual bool OnCommand(int controlId, int notification) = 0;
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& item) {
    (void)item;  // no owner-drawn controls on this page
    return false;
  }
  void Changed() {
    if (m_OnChanged) m_OnChanged();
  }

  HWND m_Window = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace tnv::config::win32
