/*
 * Shows one child dialog at a time, picked by a tree control, and passes the OK, Cancel and Apply
 * buttons on to the model. DoModal or Create hands the object to DialogProc through the creation
 * parameter, and OnInitDialog then fills the tree and selects its first item. A selection comes
 * back as a notification carrying a page index, which OnTreeSelection uses to hide the old page
 * and to make or show the new one. That index ties the tree items, the model's pages and the slots
 * of m_Pages together, so the order of the model's pages must not change while the sheet exists.
 */
#include "config/win32/tree_property_sheet.h"

#include <commctrl.h>

#include "config/config_program.h"
#include "config/page_ids.h"
#include "config/win32/sheet_ids.h"
#include "config/win32/sheet_window_procedure.h"
#include "config/win32/win32_window_node.h"
#include "platform/win32/wide.h"

namespace tnv::config::win32 {

using platform::win32::Wide;

namespace {

// A sheet run without its own modal loop is destroyed once the message that
// closed it has been handled (the restart after OK still needs the window).
constexpr UINT kDestroySheet = WM_APP + 1;

// Inserts one level of nodes in order and recurses for the children. A node is expanded only after
// its children are in, since expanding an item that has none does nothing. The returned item is
// the first of this level, null for an empty list.
HTREEITEM InsertNodes(HWND tree, HTREEITEM parent, const std::vector<PageTreeNode>& nodes) {
  HTREEITEM first = nullptr;
  for (const PageTreeNode& node : nodes) {
    std::wstring text = Wide(node.m_Text);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text.data();
    // The page index travels in the item's parameter; FindPageItem and the selection notification
    // read it back from there.
    insert.item.lParam = node.m_Page;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (first == nullptr) first = item;
    if (!node.m_Children.empty()) {
      (void)InsertNodes(tree, item, node.m_Children);
      ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));  // all nodes expanded
    }
  }
  return first;
}

// Searches depth first: the loop moves along the siblings and the recursion goes down into the
// children. A null `item`, as from an empty tree or a leaf, ends the search at once.
HTREEITEM FindPageItem(HWND tree, HTREEITEM item, int page) {
  for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    TreeView_GetItem(tree, &data);
    if (static_cast<int>(data.lParam) == page) return item;
    if (HTREEITEM found = FindPageItem(tree, TreeView_GetChild(tree, item), page)) return found;
  }
  return nullptr;
}

}  // namespace

TreePropertySheet::TreePropertySheet(PropertySheetModel& model, PageFactory factory)
    : m_Model(model), m_Factory(std::move(factory)) {
  // One slot per page, sized once. A page added to the model later would have no slot, and
  // selecting it would show the empty-page text.
  m_Pages.resize(m_Model.Pages().size());
}

TreePropertySheet::~TreePropertySheet() {
  // DestroyWindow sends WM_DESTROY to DialogProc before it returns, so the object must still be
  // whole here. The font goes after the window that draws with it.
  if (m_Window != nullptr) ::DestroyWindow(m_Window);
  if (m_CaptionFont != nullptr) ::DeleteObject(m_CaptionFont);
}

INT_PTR TreePropertySheet::DoModal(HWND owner) {
  // Set before the dialog exists because Close reads it to choose between EndDialog and the posted
  // destruction.
  m_Modal = true;
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TNV_IDD_SHEET), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

HWND TreePropertySheet::Create(HWND owner) {
  m_Modal = false;
  HWND window = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TNV_IDD_SHEET), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
  // Unlike DialogBoxParam, CreateDialogParam shows the window only if its template has WS_VISIBLE.
  if (window != nullptr) ::ShowWindow(window, SW_SHOW);
  return window;
}

INT_PTR CALLBACK TreePropertySheet::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The pointer is stored before OnInitDialog runs, because selecting the first item there sends
    // a notification straight back into this procedure, which has to find the sheet.
    auto* sheet = reinterpret_cast<TreePropertySheet*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    sheet->m_Window = window;
    sheet->OnInitDialog();
    return FALSE;  // the focus is on the page tree
  }
  auto* sheet = reinterpret_cast<TreePropertySheet*>(::GetWindowLongPtrW(window, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no sheet is stored yet.
  if (sheet == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return sheet->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == TNV_IDC_PAGE_TREE && header->code == TVN_SELCHANGEDW) {
        sheet->OnTreeSelection(reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.lParam);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != TNV_IDC_PAGE_CAPTION) return FALSE;
      sheet->DrawCaption(*item);
      return TRUE;
    }
    case kDestroySheet:
      ::DestroyWindow(window);
      return TRUE;
    // Every way of destroying the window passes here; clearing the handle keeps the destructor
    // from destroying it a second time.
    case WM_DESTROY:
      sheet->m_Window = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void TreePropertySheet::OnInitDialog() {
  m_LargeIcon = LoadProgramIcon(ids::kProgramIcon, ::GetSystemMetrics(SM_CXICON));
  m_SmallIcon = LoadProgramIcon(ids::kProgramIcon, ::GetSystemMetrics(SM_CXSMICON));
  ::SendMessageW(m_Window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_LargeIcon.Get()));
  ::SendMessageW(m_Window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_SmallIcon.Get()));

  // The page caption is drawn in the dialog's font, bold.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_Window, WM_GETFONT, 0, 0));
  LOGFONTW description{};
  // GetObject returns the number of bytes it wrote, so a partly filled description is not used.
  // Without a font, m_CaptionFont stays null and DrawCaption keeps the font already in the device
  // context.
  if (font != nullptr && ::GetObjectW(font, sizeof(description), &description) == sizeof(description)) {
    description.lfWeight = FW_BOLD;
    m_CaptionFont = ::CreateFontIndirectW(&description);
  }

  // The caption and the empty-page text are markers in the template.
  TranslateDialog(m_Window);
  AddAboutEntry();
  BuildTree();
  InstallSheetWindowProcedure(m_Window, m_Model);
  // The first page is the one shown first.
  HWND tree = ::GetDlgItem(m_Window, TNV_IDC_PAGE_TREE);
  // This selection runs OnTreeSelection, so the first page's dialog is made while the sheet is
  // still initialising.
  if (HTREEITEM first = TreeView_GetRoot(tree)) TreeView_SelectItem(tree, first);
  ::SetFocus(tree);
}

void TreePropertySheet::DrawCaption(const DRAWITEMSTRUCT& item) {
  // A band from the caption colour into the dialog's face, the page's title
  // on it in bold.
  const RECT& area = item.rcItem;
  const COLORREF from = ::GetSysColor(COLOR_ACTIVECAPTION);
  const COLORREF to = ::GetSysColor(COLOR_3DFACE);
  TRIVERTEX corners[2] = {};
  corners[0].x = area.left;
  corners[0].y = area.top;
  // TRIVERTEX colours have 16 bits a channel, with the 8-bit value in the high byte: 0x99 becomes
  // 0x9900.
  corners[0].Red = static_cast<COLOR16>(GetRValue(from) << 8);
  corners[0].Green = static_cast<COLOR16>(GetGValue(from) << 8);
  corners[0].Blue = static_cast<COLOR16>(GetBValue(from) << 8);
  corners[1].x = area.right;
  corners[1].y = area.bottom;
  corners[1].Red = static_cast<COLOR16>(GetRValue(to) << 8);
  corners[1].Green = static_cast<COLOR16>(GetGValue(to) << 8);
  corners[1].Blue = static_cast<COLOR16>(GetBValue(to) << 8);
  // The two numbers are indexes into `corners`: upper left and lower right.
  GRADIENT_RECT band = {0, 1};
  ::GdiGradientFill(item.hDC, corners, 2, &band, 1, GRADIENT_FILL_RECT_H);

  wchar_t text[kWindowTextUnits + 1] = {};
  ::GetWindowTextW(item.hwndItem, text, static_cast<int>(std::size(text)));
  HGDIOBJ previous = m_CaptionFont != nullptr ? ::SelectObject(item.hDC, m_CaptionFont) : nullptr;
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC, ::GetSysColor(COLOR_CAPTIONTEXT));
  RECT textArea = area;
  textArea.left += 6;
  ::DrawTextW(item.hDC, text, -1, &textArea, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The device context belongs to the control and must go back with its own font; a font still
  // selected in one must not be deleted.
  if (previous != nullptr) ::SelectObject(item.hDC, previous);
}

void TreePropertySheet::AddAboutEntry() {
  // Nothing when the program has no text for the entry at all.
  if (LoadLanguageString(MultiLanguage().Module(), MarkerId(kAboutEntry), 0) == 0) return;
  const std::wstring text = Wide(MultiLanguage().TranslateText(kAboutEntry));
  // With FALSE, GetSystemMenu gives this window its own copy of the menu, so the entry does not
  // appear on other windows.
  HMENU menu = ::GetSystemMenu(m_Window, FALSE);
  if (menu == nullptr) return;
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, ids::kSystemCommandAbout, text.c_str());
}

void TreePropertySheet::BuildTree() {
  HWND tree = ::GetDlgItem(m_Window, TNV_IDC_PAGE_TREE);
  (void)InsertNodes(tree, TVI_ROOT, m_Model.PageTree());  // titles translated, "::" splits levels
}

// Only moves the tree's selection; the notification that follows switches the page. An index that
// no item carries changes nothing.
void TreePropertySheet::SelectPage(int page) {
  HWND tree = ::GetDlgItem(m_Window, TNV_IDC_PAGE_TREE);
  if (HTREEITEM item = FindPageItem(tree, TreeView_GetRoot(tree), page)) TreeView_SelectItem(tree, item);
}

PageDialog* TreePropertySheet::PageWindow(int page) const {
  // The test for negative values comes before the cast, which would turn -1 into a huge index.
  if (page < 0 || static_cast<std::size_t>(page) >= m_Pages.size()) return nullptr;
  return m_Pages[static_cast<std::size_t>(page)].get();
}

void TreePropertySheet::OnTreeSelection(LPARAM selected) {
  const int page = static_cast<int>(selected);
  HWND tree = ::GetDlgItem(m_Window, TNV_IDC_PAGE_TREE);
  wchar_t caption[kWindowTextUnits + 1] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  // The tree has already moved its selection when it sends TVN_SELCHANGED, so this is the new
  // item. Its text is fetched here because the notification does not supply it.
  item.hItem = TreeView_GetSelection(tree);
  item.pszText = caption;
  item.cchTextMax = static_cast<int>(std::size(caption));
  TreeView_GetItem(tree, &item);
  HWND captionArea = ::GetDlgItem(m_Window, TNV_IDC_PAGE_CAPTION);
  ::SetWindowTextW(captionArea, caption);
  ::InvalidateRect(captionArea, nullptr, FALSE);

  if (m_Shown >= 0 && m_Pages[static_cast<std::size_t>(m_Shown)])
    ::ShowWindow(m_Pages[static_cast<std::size_t>(m_Shown)]->Window(), SW_HIDE);
  // Reset before the early returns below, so that -1 stands whenever no page dialog is visible.
  m_Shown = -1;
  HWND empty = ::GetDlgItem(m_Window, TNV_IDC_EMPTY_PAGE);
  // With 5 pages, indexes 0 to 4 go on; -1 or 5 shows the empty-page text.
  if (page < 0 || static_cast<std::size_t>(page) >= m_Pages.size()) {
    ::ShowWindow(empty, SW_SHOW);
    return;
  }
  ::ShowWindow(empty, SW_HIDE);
  // A reference to the slot itself, so that filling or resetting it changes m_Pages.
  std::unique_ptr<PageDialog>& dialog = m_Pages[static_cast<std::size_t>(page)];
  if (!dialog) {
    dialog = m_Factory(*m_Model.Pages()[static_cast<std::size_t>(page)]);
    // Capturing `this` is sound because the sheet owns the dialog. It is set before Create, so a
    // change reported during creation reaches UpdateApply too.
    dialog->m_OnChanged = [this] { UpdateApply(); };
    // The placeholder's rectangle comes in screen coordinates and is mapped as two points. With
    // the client area's origin at (100, 80), the corners (260, 120) and (660, 420) become (160,
    // 40) and (560, 340).
    RECT area{};
    ::GetWindowRect(::GetDlgItem(m_Window, TNV_IDC_PAGE_AREA), &area);
    ::MapWindowPoints(nullptr, m_Window, reinterpret_cast<POINT*>(&area), 2);
    if (dialog->Create(m_Window, area) == nullptr) {
      // Emptying the slot makes the next selection of this page try again, and PageWindow returns
      // null meanwhile.
      dialog.reset();
      ::ShowWindow(empty, SW_SHOW);
      return;
    }
  }
  ::ShowWindow(dialog->Window(), SW_SHOW);
  m_Shown = page;
}

bool TreePropertySheet::OnCommand(int controlId, int notification) {
  // BN_CLICKED is 0, which is also what the dialog manager sends for Enter and Escape, so those
  // keys take the same paths as the buttons.
  if (notification != BN_CLICKED) return false;
  switch (controlId) {
    case IDOK:
      // The page dialogs get their BeforeApply call before the model acts; Cancel leaves that call
      // out.
      ApplyPages();
      m_Model.Ok();
      Close(IDOK);
      return true;
    case IDCANCEL:
      m_Model.Cancel();
      Close(IDCANCEL);
      return true;
    case TNV_IDC_APPLY: {
      ApplyPages();
      m_Model.Apply();
      HWND apply = ::GetDlgItem(m_Window, TNV_IDC_APPLY);
      // Moves the focus away before UpdateApply may disable the button, since a disabled control
      // that holds the focus leaves the keyboard without effect.
      if (::GetFocus() == apply)
        ::SendMessageW(m_Window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(m_Window, IDOK)), TRUE);
      UpdateApply();
      return true;
    }
    default:
      return false;
  }
}

// Pages that were never selected have no dialog and are skipped.
void TreePropertySheet::ApplyPages() {
  for (const std::unique_ptr<PageDialog>& page : m_Pages)
    if (page) page->BeforeApply();
}

// Asks the model's pages rather than the dialogs, so a change on a hidden page keeps Apply
// enabled.
void TreePropertySheet::UpdateApply() {
  bool modified = false;
  for (const PropertyPage* page : m_Model.Pages()) modified = modified || page->IsModified();
  ::EnableWindow(::GetDlgItem(m_Window, TNV_IDC_APPLY), modified ? TRUE : FALSE);
}

// `result` becomes DoModal's return value; a sheet made by Create drops it, and its caller sees
// the end by Window() turning null.
void TreePropertySheet::Close(INT_PTR result) {
  if (m_Modal) {
    ::EndDialog(m_Window, result);  // the window lives until the message that closed it is handled
  } else {
    ::ShowWindow(m_Window, SW_HIDE);
    ::PostMessageW(m_Window, kDestroySheet, 0, 0);
  }
}

}  // namespace tnv::config::win32
