// The Qt sheet as the program builds it: the page tree, the translated
// texts, the fixed size, the About dialog, and what Apply stores.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/module_version.h"
#include "config/qt/about_dialog.h"
#include "config/qt/qt_text.h"
#include "config/qt/qt_window_node.h"
#include "config/qt/tnv_config_app.h"
#include "tests/config_qt/qt_test_app.h"
#include "tests/settings/registry_test_env.h"

namespace tnv::config::qt {
namespace {

std::string Describe(const QTreeWidgetItem* item) {
  std::string text = item->text(0).toStdString();
  if (item->childCount() > 0) {
    text += " (";
    for (int i = 0; i < item->childCount(); ++i) text += (i ? ", " : "") + Describe(item->child(i));
    text += ")";
  }
  return text;
}

std::string Describe(const QTreeWidget* tree) {
  std::string text;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) text += (i ? ", " : "") + Describe(tree->topLevelItem(i));
  return text;
}

class QtSheet : public test::RegistryTestEnv {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    RegistryTestEnv::SetUp();
    MultiLanguage().SetLanguage(kLanguageEnglish);
  }
  void TearDown() override {
    MultiLanguage().SetLanguage(kLanguageEnglish);
    RegistryTestEnv::TearDown();
  }
  void Put(std::u16string_view name, std::uint32_t value) {
    PutDword(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell", name, value);
  }
  std::uint32_t Flags() { return Get(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell", u"gFlags").Dword(); }
  template <typename T>
  T* Control(const char* name) {
    return m_App.Sheet().CurrentPage()->findChild<T*>(QString::fromLatin1(name));
  }

  CTnvConfigApp m_App;
};

TEST_F(QtSheet, TheTreeShowsGeneralAndIconWithItsThreePages) {
  Put(u"gFlags", 0);
  m_App.InitInstance();
  QTreeWidget* tree = m_App.Sheet().Tree();
  EXPECT_EQ(Describe(tree), "General, Icon (Hardlink, Junction, Symbolic Link)");
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  EXPECT_EQ(m_App.Sheet().windowTitle().toStdString(), "Tarnvell Configuration");
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(m_App.Sheet().CurrentPage(), nullptr);
  EXPECT_EQ(m_App.Sheet().EmptyPageText().toStdString(), "Select a sub-page");
}

TEST_F(QtSheet, JunctionsOffLeaveTheJunctionPageOut) {
  Put(u"gFlags", 0x4000);
  m_App.InitInstance();
  EXPECT_EQ(Describe(m_App.Sheet().Tree()), "General, Icon (Hardlink, Symbolic Link)");
}

TEST_F(QtSheet, GermanTextsInGerman) {
  Put(u"gFlags", 0);
  Put(u"Language", 1031);
  m_App.InitInstance();
  EXPECT_EQ(Describe(m_App.Sheet().Tree()), "Allgemein, Symbol (Hardlink, Junction, Symbolische Verknüpfung)");
  EXPECT_EQ(m_App.Sheet().windowTitle().toStdString(), "Tarnvell-Konfiguration");
  ASSERT_NE(m_App.Sheet().AboutButton(), nullptr);
  EXPECT_EQ(m_App.Sheet().AboutButton()->text().toStdString(), "&Info");
  EXPECT_EQ(Control<QCheckBox>("id1006")->text().toStdString(), "Protokollierung");
  EXPECT_EQ(Control<QCheckBox>("id1076")->text().toStdString(), "Sicherung");
  // The language names stay in English.
  EXPECT_EQ(Control<QComboBox>("id1003")->itemText(4).toStdString(), "German");
  EXPECT_EQ(Control<QComboBox>("id1003")->currentIndex(), 4);
  m_App.Sheet().SelectPage(1);
  EXPECT_EQ(Control<QCheckBox>("b0")->text().toStdString(), "Overlay-Symbol für Hardlinks");
  EXPECT_EQ(Control<QPushButton>("b6")->text().toStdString(), "Durchsuchen…");
  EXPECT_EQ(m_App.Sheet().CaptionText().toStdString(), "Hardlink");
}

TEST_F(QtSheet, TheSheetHasAFixedSize) {
  m_App.InitInstance();
  m_App.Sheet().show();
  EXPECT_EQ(m_App.Sheet().minimumSize(), m_App.Sheet().maximumSize());
  m_App.Sheet().hide();
}

TEST_F(QtSheet, ApplyStoresTheGeneralPageAndKeepsTheHiddenBits) {
  Put(u"gFlags", 0x4180);
  m_App.InitInstance();
  EXPECT_FALSE(m_App.Sheet().ApplyButton()->isEnabled());
  Control<QCheckBox>("id1076")->click();
  EXPECT_TRUE(m_App.Sheet().ApplyButton()->isEnabled());
  m_App.Sheet().ApplyNow();
  EXPECT_EQ(Flags(), 0x6180u);
  EXPECT_FALSE(m_App.Sheet().ApplyButton()->isEnabled());
}

TEST_F(QtSheet, AnIconPageShowsItsState) {
  Put(u"gFlags", 0x0040);
  m_App.InitInstance();
  m_App.Sheet().SelectPage(1);
  EXPECT_FALSE(Control<QCheckBox>("b0")->isChecked());
  EXPECT_FALSE(Control<QLineEdit>("b1")->isEnabled());
  EXPECT_EQ(Control<QLineEdit>("b1")->text().toStdString(), "0");
  ASSERT_FALSE(Control<QLabel>("b3")->pixmap().isNull());
  EXPECT_EQ(Control<QLabel>("b3")->pixmap().width(), 128);
}

TEST_F(QtSheet, TheAboutDialogShowsTheRunningProgramsVersion) {
  AboutDialog about;
  EXPECT_EQ(about.VersionText(), ToQString(AboutVersionLine()));
  EXPECT_NE(about.VersionText().toStdString(), "Tarnvell 1.0");
}

TEST(QtTranslateWindow, EditFieldsKeepMarkersAndLowerCaseMarkersTranslate) {
  test::EnsureQtApplication();
  MultiLanguage().SetLanguage(kLanguageEnglish);
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  auto* edit = new QLineEdit(QStringLiteral("#MLG#10001"));
  auto* label = new QLabel(QStringLiteral("#mlg#10001"));
  auto* combo = new QComboBox;
  combo->setEditable(true);
  combo->setEditText(QStringLiteral("#MLG#10001"));
  layout->addWidget(edit);
  layout->addWidget(label);
  layout->addWidget(combo);
  TranslateWidget(&page);
  EXPECT_EQ(edit->text().toStdString(), "#MLG#10001");
  EXPECT_EQ(combo->currentText().toStdString(), "#MLG#10001");
  EXPECT_EQ(label->text().toStdString(), "Smart Move");
}

}  // namespace
}  // namespace tnv::config::qt
