#include "config/qt/tnv_config_app.h"

#include <QPushButton>

#include "config/qt/general_page_widget.h"
#include "config/qt/icon_page_widget.h"

namespace tnv::config::qt {

void CTnvConfigApp::InitInstance() {
  m_Program.Start();
  m_Sheet = std::make_unique<TreePropertySheet>(m_Program.Sheet(), [this](PropertyPage& page) -> PageWidget* {
    if (&page == &m_Program.General()) return new GeneralPageWidget(m_Program.General());
    return new IconPageWidget(static_cast<PropPageIcon&>(page));
  });
  // What a first start shows is stored by nothing yet: Apply can store it
  // without a change first.
  if (!m_Program.HasStoredSettings()) m_Sheet->ApplyButton()->setEnabled(true);
}

int CTnvConfigApp::Run() {
  (void)m_Sheet->exec();  // its result is not used: closing the sheet ends the program
  return 0;
}

}  // namespace tnv::config::qt
