// The tree property sheet on the common controls: the page tree beside the
// page area (the selected page's caption above it), OK, Cancel and Apply
// below, a fixed size. Pages are modeless child dialogs made from their
// templates the first time they are selected; a node without a page shows
// the empty-page text. The system menu carries the About entry.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "config/property_sheet.h"
#include "config/win32/icon_page_dialog.h"
#include "config/win32/page_dialog.h"

namespace tnv::config::win32 {

class TreePropertySheet {
 public:
  using PageFactory = std::function<std::unique_ptr<PageDialog>(PropertyPage&)>;

  TreePropertySheet(PropertySheetModel& model, PageFactory factory);
  ~TreePropertySheet();
  TreePropertySheet(const TreePropertySheet&) = delete;
  TreePropertySheet& operator=(const TreePropertySheet&) = delete;

  // Runs the sheet modally; closing it (OK, Cancel, the close box) returns.
  INT_PTR DoModal(HWND owner = nullptr);
  // Creates the sheet without running it (the caller pumps the messages);
  // closing it destroys the window.
  HWND Create(HWND owner = nullptr);

  HWND Window() const { return m_Window; }
  PropertySheetModel& Model() { return m_Model; }
  // Selects the page with this index (in page order) as a click would.
  void SelectPage(int page);
  // The page dialog of page `page`, null while it has no window.
  PageDialog* PageWindow(int page) const;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  bool OnCommand(int controlId, int notification);
  void OnTreeSelection(LPARAM page);
  void BuildTree();
  void AddAboutEntry();
  void ApplyPages();
  void UpdateApply();
  void Close(INT_PTR result);
  void DrawCaption(const DRAWITEMSTRUCT& item);

  PropertySheetModel& m_Model;
  PageFactory m_Factory;
  HWND m_Window = nullptr;
  bool m_Modal = false;
  std::vector<std::unique_ptr<PageDialog>> m_Pages;  // by page index, null until first shown
  int m_Shown = -1;
  UniqueIcon m_LargeIcon;
  UniqueIcon m_SmallIcon;
  HFONT m_CaptionFont = nullptr;
};

}  // namespace tnv::config::win32
