/*
 * Connects the general page's Qt controls to PropPageGeneral, which holds the state. A click goes
 * to the page first, then ShowState copies the page's answers back into the buttons and the list,
 * and Modified is emitted. The constructor must initialise the page and fill the list before it
 * shows any state.
 */
#include "config/qt/general_page_widget.h"

#include <QAbstractButton>

#include "config/language_table.h"
#include "config/page_ids.h"
#include "config/qt/qt_text.h"
#include "config/qt/qt_window_node.h"
#include "ui_general_page.h"

namespace tnv::config::qt {

GeneralPageWidget::GeneralPageWidget(PropPageGeneral& page, QWidget* parent)
    : PageWidget(parent), m_Page(page), m_Ui(std::make_unique<Ui::GeneralPage>()) {
  m_Ui->setupUi(this);
  TranslateWidget(this);
  m_Page.Initialise();
  // Shown at initialisation: the template hides the symbolic link group.
  m_Ui->id1007->setVisible(true);
  m_Ui->id1004->setVisible(true);
  m_Ui->id1005->setVisible(true);
  // Items are added in LanguageTable order, so a list index is also a table index. They must exist
  // before ShowState selects one.
  for (int i = 0; i < LanguageCount(); ++i) m_Ui->id1003->addItem(ToQString(LanguageTable[i].m_Name));
  ShowState();

  const std::pair<QAbstractButton*, int> buttons[] = {
      {m_Ui->id1002, ids::kSmartMove}, {m_Ui->id1006, ids::kLogging}, {m_Ui->id1001, ids::kRemoteCapabilities},
      {m_Ui->id1076, ids::kBackup},    {m_Ui->id1004, ids::kAbsolute}, {m_Ui->id1005, ids::kRelative},
      {m_Ui->id1072, ids::kCrop},      {m_Ui->id1073, ids::kUnroll},   {m_Ui->id1074, ids::kSplice}};
  // Qt emits clicked for user actions but not for setChecked, so ShowState can't set off these
  // handlers again. The id is copied into the lambda because the table is gone once the
  // constructor returns.
  for (const auto& [button, id] : buttons) {
    connect(button, &QAbstractButton::clicked, this, [this, controlId = id] {
      m_Page.OnClicked(controlId);
      ShowState();
      emit Modified();
    });
  }
  connect(m_Ui->id1003, &QComboBox::activated, this, [this](int index) {
    m_Page.OnLanguageSelected(index);
    emit Modified();
  });
}

GeneralPageWidget::~GeneralPageWidget() = default;

void GeneralPageWidget::ShowState() {
  const std::pair<QAbstractButton*, int> buttons[] = {
      {m_Ui->id1002, ids::kSmartMove}, {m_Ui->id1006, ids::kLogging}, {m_Ui->id1001, ids::kRemoteCapabilities},
      {m_Ui->id1076, ids::kBackup},    {m_Ui->id1004, ids::kAbsolute}, {m_Ui->id1005, ids::kRelative},
      {m_Ui->id1072, ids::kCrop},      {m_Ui->id1073, ids::kUnroll},   {m_Ui->id1074, ids::kSplice}};
  for (const auto& [button, id] : buttons) button->setChecked(m_Page.IsChecked(id));
  m_Ui->id1003->setCurrentIndex(m_Page.SelectedLanguage());
  // A negative index means no language is selected, so the edit text is emptied as well.
  if (m_Page.SelectedLanguage() < 0) m_Ui->id1003->setEditText(QString());
}

}  // namespace tnv::config::qt
