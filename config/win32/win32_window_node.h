// The shared window interface over real windows, so that TranslateWindow
// works on dialogs and their controls. Class names are the system's ("Edit",
// "ComboBox", "RichEdit20W", "Button", ...), which is what the walk's
// user-data test compares with.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "config/translate_window.h"

namespace tnv::config::win32 {

class Win32WindowNode final : public WindowNode {
 public:
  explicit Win32WindowNode(HWND window) : m_Window(window) {}

  bool IsWindow() const override;
  std::u16string ClassName() const override;
  std::u16string Text() const override;
  void SetText(std::u16string_view text) override;
  // All descendants in the system's enumeration order (depth first).
  std::vector<WindowNode*> Descendants() override;

 private:
  HWND m_Window;
  std::vector<std::unique_ptr<Win32WindowNode>> m_Descendants;
};

// TranslateWindow on `window` and all the windows inside it.
void TranslateDialog(HWND window);

// A window's or a dialog control's text, at most `units` UTF-16 units.
std::u16string WindowText(HWND window, std::size_t units);
std::u16string ItemText(HWND dialog, int id, std::size_t units);
void SetItemText(HWND dialog, int id, std::u16string_view text);

}  // namespace tnv::config::win32
