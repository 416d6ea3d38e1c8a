/*
 * Puts real windows behind the interface that TranslateWindow walks, and reads and writes window
 * text as UTF-16. TranslateDialog wraps one handle in a temporary node, whose descendants live
 * just as long as the walk.
 */
#include "config/win32/win32_window_node.h"

#include "platform/win32/wide.h"

namespace tnv::config::win32 {

using platform::win32::FromWide;
using platform::win32::Wide;

namespace {

// Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
  reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

}  // namespace

bool Win32WindowNode::IsWindow() const { return ::IsWindow(m_Window) != FALSE; }

std::u16string Win32WindowNode::ClassName() const {
  wchar_t name[256] = {};
  const int length = ::GetClassNameW(m_Window, name, 256);
  return FromWide(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::u16string Win32WindowNode::Text() const { return WindowText(m_Window, kWindowTextUnits); }

void Win32WindowNode::SetText(std::u16string_view text) { ::SetWindowTextW(m_Window, Wide(text).c_str()); }

std::vector<WindowNode*> Win32WindowNode::Descendants() {
  std::vector<HWND> windows;
  ::EnumChildWindows(m_Window, CollectWindow, reinterpret_cast<LPARAM>(&windows));
  // Frees the nodes of an earlier call, so pointers returned by that call end here; the new ones
  // last until the next call or this node's end.
  m_Descendants.clear();
  std::vector<WindowNode*> nodes;
  for (HWND window : windows) {
    m_Descendants.push_back(std::make_unique<Win32WindowNode>(window));
    nodes.push_back(m_Descendants.back().get());
  }
  return nodes;
}

void TranslateDialog(HWND window) {
  Win32WindowNode node(window);
  TranslateWindow(node);
}

std::u16string WindowText(HWND window, std::size_t units) {
  // One unit more for the terminator: 10 units need a buffer of 11. Failure and empty text both
  // give an empty string.
  std::wstring text(units + 1, L'\0');
  const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return FromWide(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::u16string ItemText(HWND dialog, int id, std::size_t units) {
  return WindowText(::GetDlgItem(dialog, id), units);
}

void SetItemText(HWND dialog, int id, std::u16string_view text) {
  ::SetDlgItemTextW(dialog, id, Wide(text).c_str());
}

}  // namespace tnv::config::win32
