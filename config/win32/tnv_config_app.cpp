#include "config/win32/tnv_config_app.h"

#include <commctrl.h>

#include "config/win32/general_page_dialog.h"
#include "config/win32/icon_page_dialog.h"

namespace tnv::config::win32 {

void CTnvConfigApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = 0xFF;  // every class of the first eight groups
  ::InitCommonControlsEx(&controls);

  m_Program.Start();
  m_Sheet = std::make_unique<TreePropertySheet>(m_Program.Sheet(),
                                                [this](PropertyPage& page) -> std::unique_ptr<PageDialog> {
                                                  if (&page == &m_Program.General())
                                                    return std::make_unique<GeneralPageDialog>(m_Program.General());
                                                  return std::make_unique<IconPageDialog>(
                                                      static_cast<PropPageIcon&>(page));
                                                });
}

int CTnvConfigApp::Run(int page) {
  if (page > 0) {
    // Selected once the sheet window exists, before the user sees it.
    HWND created = m_Sheet->Create();
    if (created == nullptr) return 1;
    m_Sheet->SelectPage(page);
    MSG message;
    while (m_Sheet->Window() != nullptr && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (!::IsDialogMessageW(m_Sheet->Window(), &message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    }
    return 0;
  }
  (void)m_Sheet->DoModal();  // its result is not used: closing the sheet ends the program
  return 0;
}

}  // namespace tnv::config::win32
