/*
 * Connects the controls of an overlay icon page to its page logic. Notifications are turned into
 * offsets from the page's base id, so the same code serves several templates. A handler passes the
 * click or field text to the logic, then refreshes the controls and, where the path may have
 * changed, the preview. The preview is loaded only when the logic reports a new generation, and is
 * painted later, when the owner-drawn control asks for it.
 */
#include "config/win32/icon_page_dialog.h"

#include <commdlg.h>

#include <algorithm>

#include "config/page_ids.h"
#include "config/win32/win32_window_node.h"
#include "platform/win32/wide.h"
#include "settings/tnv_settings.h"

namespace tnv::config::win32 {

using platform::win32::Wide;

// The image is loaded without LR_SHARED, so it belongs to the caller and UniqueIcon must destroy
// it. A failed load gives an empty UniqueIcon.
UniqueIcon LoadProgramIcon(int resourceId, int pixels) {
  return UniqueIcon(static_cast<HICON>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, pixels, pixels, 0)));
}

void IconPageDialog::OnInitDialog() {
  SetItemText(m_Window, Id(ids::kPriorityField), m_Page.PriorityText());
  SetItemText(m_Window, Id(ids::kPathField), m_Page.PathText());
  ShowState();
  ShowPreview();
}

bool IconPageDialog::OnCommand(int controlId, int notification) {
  const int offset = controlId - m_Page.Design().m_BaseId;
  if (offset == ids::kOverlayCheck && notification == BN_CLICKED) {
    m_Page.OnOverlayClicked();
    ShowState();
  } else if (offset == ids::kCustomIconCheck && notification == BN_CLICKED) {
    // The field's current text goes along with the click, so the logic does not depend on an
    // earlier focus change.
    m_Page.OnCustomIconClicked(ItemText(m_Window, Id(ids::kPathField), kRegistryTextUnits));
    ShowState();
    ShowPreview();
  } else if (offset == ids::kBrowse && notification == BN_CLICKED) {
    Browse();
    return true;  // Browse reports a change itself, and none when cancelled
  } else if (offset == ids::kPriorityField && notification == EN_KILLFOCUS) {
    m_Page.OnPriorityFocusLost(ItemText(m_Window, Id(ids::kPriorityField), kPriorityFieldUnits));
  } else if (offset == ids::kPathField && notification == EN_KILLFOCUS) {
    m_Page.OnPathFocusLost(ItemText(m_Window, Id(ids::kPathField), kRegistryTextUnits));
    ShowPreview();
  } else {
    // Unhandled notifications leave before Changed, so they do not report a modification.
    return false;
  }
  Changed();
  return true;
}

void IconPageDialog::Browse() {
  // No owner window, no default extension or name, one filter.
  wchar_t file[1024] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = nullptr;
  // The filter is a list of strings ended by an empty one; the literal's own terminator supplies
  // that second null.
  dialog.lpstrFilter = L"Icon Files (*.ico)\0*.ico\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = static_cast<DWORD>(std::size(file));
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
  if (!::GetOpenFileNameW(&dialog)) return;  // cancelled: nothing at all
  ::SetDlgItemTextW(m_Window, Id(ids::kPathField), file);
  // The path is read back from the field, so a chosen file reaches the logic the same way as a
  // typed one.
  m_Page.OnBrowseChosen(ItemText(m_Window, Id(ids::kPathField), kRegistryTextUnits));
  ShowPreview();
  Changed();
}

// A field that still has the focus has sent no EN_KILLFOCUS, so its latest text is fetched here
// before the page is stored.
void IconPageDialog::BeforeApply() {
  m_Page.SetPriorityText(ItemText(m_Window, Id(ids::kPriorityField), kPriorityFieldUnits));
  m_Page.SetPathText(ItemText(m_Window, Id(ids::kPathField), kRegistryTextUnits));
}

void IconPageDialog::ShowState() {
  ::CheckDlgButton(m_Window, Id(ids::kOverlayCheck), m_Page.OverlayChecked() ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_Window, Id(ids::kCustomIconCheck), m_Page.CustomIconChecked() ? BST_CHECKED : BST_UNCHECKED);
  for (int offset : {ids::kPriorityGroup, ids::kPriorityLabel, ids::kPriorityField, ids::kIconGroup, ids::kPreview,
                     ids::kCustomIconCheck})
    ::EnableWindow(::GetDlgItem(m_Window, Id(offset)), m_Page.OverlayControlsEnabled());
  // The path controls follow their own condition, apart from the overlay controls above.
  for (int offset : {ids::kPathField, ids::kBrowse})
    ::EnableWindow(::GetDlgItem(m_Window, Id(offset)), m_Page.PathControlsEnabled());
}

void IconPageDialog::ShowPreview() {
  // m_ShownPreview starts at 0, so the first preview loads only if the logic's generation is no
  // longer 0 by then.
  if (m_Page.PreviewGeneration() == m_ShownPreview) return;
  // Recorded before loading, so a file that fails to load is not tried again until the generation
  // changes.
  m_ShownPreview = m_Page.PreviewGeneration();
  const PreviewSource& source = m_Page.Preview();
  // Loaded as a 256-pixel icon; a file that is no icon leaves the preview
  // empty.
  if (source.m_BuiltInIcon != 0)
    m_Preview = LoadProgramIcon(source.m_BuiltInIcon, kPreviewLoadPixels);
  else
    m_Preview = UniqueIcon(static_cast<HICON>(::LoadImageW(nullptr, Wide(source.m_Path).c_str(), IMAGE_ICON,
                                                           kPreviewLoadPixels, kPreviewLoadPixels, LR_LOADFROMFILE)));
  HWND preview = ::GetDlgItem(m_Window, Id(ids::kPreview));
  ::InvalidateRect(preview, nullptr, TRUE);
  ::UpdateWindow(preview);
}

bool IconPageDialog::OnDrawItem(const DRAWITEMSTRUCT& item) {
  if (static_cast<int>(item.CtlID) != Id(ids::kPreview)) return false;
  ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
  if (m_Preview.Get() != nullptr) {
    // Drawn at 128 x 128, smaller only where the control is smaller (it is
    // 64 dialog units square, which depends on the font).
    const int width = item.rcItem.right - item.rcItem.left;
    const int height = item.rcItem.bottom - item.rcItem.top;
    // In a control of 200 x 100 the size is min(128, 200, 100) = 100, and the icon is centred 50
    // pixels from the left and 0 from the top.
    const int size = std::min({kPreviewDrawPixels, width, height});
    ::DrawIconEx(item.hDC, item.rcItem.left + (width - size) / 2, item.rcItem.top + (height - size) / 2,
                 m_Preview.Get(), size, size, 0, nullptr, DI_NORMAL);
  }
  return true;
}

}  // namespace tnv::config::win32
