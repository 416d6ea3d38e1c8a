#include "config/win32/general_page_dialog.h"

#include "config/language_table.h"
#include "config/page_ids.h"
#include "platform/win32/wide.h"

namespace tnv::config::win32 {
namespace {

// The check boxes and radio buttons, each reported to the page by its id.
constexpr int kButtons[] = {ids::kSmartMove, ids::kLogging, ids::kRemoteCapabilities,
                            ids::kBackup,    ids::kAbsolute, ids::kRelative,
                            ids::kCrop,      ids::kUnroll,   ids::kSplice};

bool IsPageButton(int controlId) {
  for (int id : kButtons)
    if (id == controlId) return true;
  return false;
}

}  // namespace

void GeneralPageDialog::OnInitDialog() {
  // The template hides the symbolic link group; initialisation shows it.
  for (int id : {ids::kSymlinkCreationGroup, ids::kAbsolute, ids::kRelative})
    ::ShowWindow(::GetDlgItem(m_Window, id), SW_SHOW);
  HWND list = ::GetDlgItem(m_Window, ids::kLanguageList);
  for (int i = 0; i < LanguageCount(); ++i)
    ::SendMessageW(list, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(platform::win32::Wide(LanguageTable[i].m_Name).c_str()));
  ShowState();
}

bool GeneralPageDialog::OnCommand(int controlId, int notification) {
  if (notification == BN_CLICKED && IsPageButton(controlId)) {
    m_Page.OnClicked(controlId);
    ShowState();
    Changed();
    return true;
  }
  if (controlId == ids::kLanguageList && notification == CBN_SELCHANGE) {
    const LRESULT index = ::SendDlgItemMessageW(m_Window, ids::kLanguageList, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR) m_Page.OnLanguageSelected(static_cast<int>(index));
    Changed();
    return true;
  }
  return false;
}

void GeneralPageDialog::ShowState() {
  for (int id : kButtons) ::CheckDlgButton(m_Window, id, m_Page.IsChecked(id) ? BST_CHECKED : BST_UNCHECKED);
  // -1 leaves the list without a selection (a stored language it lacks).
  ::SendDlgItemMessageW(m_Window, ids::kLanguageList, CB_SETCURSEL, static_cast<WPARAM>(m_Page.SelectedLanguage()), 0);
}

}  // namespace tnv::config::win32
