// The Qt sheet as the program builds it: the page tree, the translated
// texts, the fixed size, the About dialog, and what Apply stores.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/module_version.h"
#include "config/qt/about_dialog.h"
#include "config/qt/qt_text.h"
#include "config/qt/qt_window_node.h"
#include "config/qt/tnv_config_app.h"
#include "config/language_table.h"
#include "config/restart_flag.h"
#include "settings/tnv_trace.h"
#include "tests/config/locale_environment.h"
#include "tests/config_qt/qt_test_app.h"
#include "tests/settings/registry_test_env.h"

namespace tnv::config::qt {
namespace {

// Runs the program's Qt sheet against a test registry, offscreen. The usual path is: store
// settings, call InitInstance, which picks the language and builds the pages, work the widgets by
// object name or signal, then call ApplyNow or Ok and read the registry back. A second
// CTnvConfigApp stands for the next start of the program and sees what the first one stored. The
// language service, restart flag and trace sink are shared across tests, so what a test changes
// there has to be put back. Describe flattens the tree into one string to compare.
std::string Describe(const QTreeWidgetItem* item) {
  std::string text = item->text(0).toStdString();
  if (item->childCount() > 0) {
    text += " (";
    for (int i = 0; i < item->childCount(); ++i) text += (i ? ", " : "") + Describe(item->child(i));
    text += ")";
  }
  return text;
}

// Children stand in brackets behind their parent, so one comparison covers names, order and
// nesting, as in "General, Icon (Hardlink, Symbolic Link)".
std::string Describe(const QTreeWidget* tree) {
  std::string text;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) text += (i ? ", " : "") + Describe(tree->topLevelItem(i));
  return text;
}

class QtSheet : public test::RegistryTestEnv {
 protected:
  // Runs before the fixture object is made, and so before m_App: Qt needs its application object
  // before a widget is built.
  static void SetUpTestSuite() { test::EnsureQtApplication(); }
  void SetUp() override {
    RegistryTestEnv::SetUp();
    // MultiLanguage() outlives the test, so a language left by another one would show in the texts
    // here; it is reset on both sides.
    MultiLanguage().SetLanguage(kLanguageEnglish);
  }
  void TearDown() override {
    MultiLanguage().SetLanguage(kLanguageEnglish);
    RegistryTestEnv::TearDown();
  }
  // Call it before InitInstance, which reads the settings. A stored value means the key exists, so
  // a test of a first start must not use this.
  void Put(std::u16string_view name, std::uint32_t value) {
    PutDword(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell", name, value);
  }
  std::uint32_t Flags() { return Get(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell", u"gFlags").Dword(); }
  // Searches the current page alone, so an icon page must be selected first. The result is null
  // when no child has both the name and the type T.
  template <typename T>
  T* Control(const char* name) {
    return m_App.Sheet().CurrentPage()->findChild<T*>(QString::fromLatin1(name));
  }
  static bool KeyExists() { return RegistryTestEnv::KeyExists(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell"); }

  // Without a stored language the program follows the locale: the cases run
  // in one without a language of its own, unless they choose one.
  test::LocaleEnvironment m_Locale{"C"};
  // Declared after m_Locale, so the app is built in the C locale and destroyed before the
  // variables come back.
  CTnvConfigApp m_App;
};

TEST_F(QtSheet, TheTreeShowsGeneralAndIconWithItsThreePages) {
  Put(u"gFlags", 0);
  m_App.InitInstance();
  QTreeWidget* tree = m_App.Sheet().Tree();
  EXPECT_EQ(Describe(tree), "General, Icon (Hardlink, Junction, Symbolic Link)");
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  EXPECT_EQ(m_App.Sheet().windowTitle().toStdString(), "Tarnvell Configuration");
  // Icon is a group without a page of its own; choosing it leaves no current page and shows the
  // hint text.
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
  // Each language name in its own language.
  EXPECT_EQ(Control<QComboBox>("id1003")->itemText(4).toStdString(), "Deutsch");
  EXPECT_EQ(Control<QComboBox>("id1003")->currentIndex(), 4);
  // Pages are counted without the Icon group: 0 is General, 1 the hardlink page.
  m_App.Sheet().SelectPage(1);
  EXPECT_EQ(Control<QCheckBox>("b0")->text().toStdString(), "Overlay-Symbol für Hardlinks");
  EXPECT_EQ(Control<QPushButton>("b6")->text().toStdString(), "Durchsuchen…");
  EXPECT_EQ(m_App.Sheet().CaptionText().toStdString(), "Hardlink");
}

// A first start: no key. The General page shows what the programs do
// without settings, Apply stores exactly that (creating the key), and the
// next start reads it back.
TEST_F(QtSheet, AFirstStartShowsTheDefaultsAndApplyCreatesTheKey) {
  m_App.InitInstance();
  auto* language = Control<QComboBox>("id1003");
  EXPECT_EQ(language->currentText().toStdString(), "English");
  EXPECT_TRUE(Control<QRadioButton>("id1074")->isChecked());  // splice, as tnv does
  EXPECT_FALSE(Control<QRadioButton>("id1072")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>("id1073")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>("id1002")->isChecked());
  EXPECT_TRUE(Control<QRadioButton>("id1005")->isChecked());
  ASSERT_TRUE(m_App.Sheet().ApplyButton()->isEnabled());  // the shown values are stored nowhere yet
  // Building the sheet writes nothing; the key comes with Apply.
  EXPECT_FALSE(KeyExists());

  m_App.Sheet().ApplyNow();
  ASSERT_TRUE(KeyExists());
  // Just the splice bit: the other boxes and buttons shown as on, such as id1002 and id1005, stand
  // for bits that are clear.
  EXPECT_EQ(Flags(), 0x0800u);
  EXPECT_EQ(Get(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell", u"Language").Dword(), 1033u);

  CTnvConfigApp second;
  second.InitInstance();
  auto* page = second.Sheet().CurrentPage();
  EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("id1003"))->currentText().toStdString(), "English");
  EXPECT_TRUE(page->findChild<QRadioButton*>(QStringLiteral("id1074"))->isChecked());
  EXPECT_FALSE(second.Sheet().ApplyButton()->isEnabled());
}

TEST_F(QtSheet, AFirstStartChoiceIsWhatTheNextStartShows) {
  m_App.InitInstance();
  // activated is the signal for a choice by the user; changing the index in code does not send it,
  // so the test emits it itself.
  emit Control<QComboBox>("id1003")->activated(FindLanguage(1041));
  Control<QRadioButton>("id1072")->click();
  m_App.Sheet().Ok();
  // The new radio button replaces splice: 0x0200 and not 0x0A00, as the outer-link buttons exclude
  // each other.
  EXPECT_EQ(Flags(), 0x0200u);
  CTnvConfigApp second;
  second.InitInstance();
  EXPECT_EQ(second.Sheet().windowTitle().toStdString(), "Tarnvell の設定");
  auto* page = second.Sheet().CurrentPage();
  EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("id1003"))->currentText().toStdString(), "日本語");
  EXPECT_TRUE(page->findChild<QRadioButton*>(QStringLiteral("id1072"))->isChecked());
  EXPECT_FALSE(page->findChild<QRadioButton*>(QStringLiteral("id1074"))->isChecked());
}

TEST_F(QtSheet, WithoutASettingAGermanLocaleGivesGerman) {
  // Laid over the fixture's C locale, which comes back when this object goes. InitInstance must
  // run after it.
  test::LocaleEnvironment german("de_DE.UTF-8");
  m_App.InitInstance();
  EXPECT_EQ(m_App.Sheet().windowTitle().toStdString(), "Tarnvell-Konfiguration");
  EXPECT_EQ(Describe(m_App.Sheet().Tree()), "Allgemein, Symbol (Hardlink, Junction, Symbolische Verknüpfung)");
  EXPECT_EQ(Control<QComboBox>("id1003")->currentText().toStdString(), "Deutsch");
  EXPECT_EQ(m_App.Sheet().CancelButton()->text().toStdString(), "Abbrechen");
  m_App.Sheet().ApplyNow();
  EXPECT_EQ(Get(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell", u"Language").Dword(), 1031u);
}

// Linux has no Explorer: a new language is stored, and no helper is asked
// to restart one (the helper's run always leaves its argument file's path
// in the trace).
std::vector<std::string> g_Traces;
// Makes a string of each view, as the viewed text need not outlive the call.
void CollectTrace(std::string_view text) { g_Traces.emplace_back(text); }

TEST_F(QtSheet, ApplyNeverAsksTheExplorerQuestionOnLinux) {
  Put(u"gFlags", 0);
  Put(u"Language", 1033);
  m_App.InitInstance();
  g_Traces.clear();
  SetTnvTraceSink(CollectTrace);  // after the start, whose settings read has its own trace line
  emit Control<QComboBox>("id1003")->activated(FindLanguage(1031));
  EXPECT_TRUE(TheRestartFlag().IsSet());
  m_App.Sheet().ApplyNow();
  // Taken off before the checks, so the sink does not stay on for later tests.
  SetTnvTraceSink(nullptr);
  EXPECT_EQ(Get(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell", u"Language").Dword(), 1031u);
  for (const std::string& trace : g_Traces) EXPECT_EQ(trace.find("uachelper.args"), std::string::npos) << trace;
  // Stricter than the loop, which names an offending line first: Apply may leave no trace at all.
  EXPECT_TRUE(g_Traces.empty());
  EXPECT_FALSE(TheRestartFlag().IsSet());
}

TEST_F(QtSheet, TheIconPagesSayTheyTakeEffectOnWindows) {
  Put(u"Language", 1031);
  m_App.InitInstance();
  m_App.Sheet().SelectPage(1);
  auto* note = Control<QLabel>("windowsNote");
  ASSERT_NE(note, nullptr);
  // isHidden asks about the note's own state; isVisible would be false here because the sheet is
  // not shown.
  EXPECT_FALSE(note->isHidden());
  EXPECT_NE(note->text().toStdString().find("Windows"), std::string::npos);
  // rfind with position 0 tests the start of the text.
  EXPECT_EQ(note->text().toStdString().rfind("Overlay-Symbole", 0), 0u);
}

// OK, Cancel and Apply in the chosen language: Qt's own texts would stay
// English, as the program ships no Qt translations.
class QtSheetButtons : public QtSheet, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(QtSheetButtons, AreTranslated) {
  const std::uint32_t id = GetParam();
  Put(u"Language", id);
  m_App.InitInstance();
  const StringTable* table = ProgramStrings().TableFor(static_cast<std::uint16_t>(id));
  // Some tables are kept under the primary language: 1036 has none of its own, 1036 & 0x3FF is 12,
  // and that is the French one.
  if (table == nullptr) table = ProgramStrings().TableFor(static_cast<std::uint16_t>(id & 0x3FF));
  ASSERT_NE(table, nullptr);
  const std::string ok = m_App.Sheet().OkButton()->text().toStdString();
  const std::string cancel = m_App.Sheet().CancelButton()->text().toStdString();
  const std::string apply = m_App.Sheet().ApplyButton()->text().toStdString();
  EXPECT_EQ(ok, U8(table->Find(10103)));
  EXPECT_EQ(cancel, U8(table->Find(10104)));
  EXPECT_EQ(apply, U8(table->Find(10105)));
  // English is left out because its table holds these very words.
  if (id != kLanguageEnglish) {
    EXPECT_NE(cancel, "Cancel");
    EXPECT_NE(apply, "Apply");
  }
}

// Built from the language list, so a language added there is tested too, and the id tells the test
// names apart.
INSTANTIATE_TEST_SUITE_P(EveryOfferedLanguage, QtSheetButtons, ::testing::ValuesIn([] {
                           std::vector<std::uint32_t> ids;
                           for (int i = 0; i < LanguageCount(); ++i) ids.push_back(LanguageTable[i].m_Language);
                           return ids;
                         }()),
                         [](const auto& param) { return "Language" + std::to_string(param.param); });

TEST_F(QtSheet, TheSheetHasAFixedSize) {
  m_App.InitInstance();
  m_App.Sheet().show();
  // Equal limits are how a Qt widget gets a fixed size.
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
  // 0x4180 | 0x2000, the backup bit behind id1076, is 0x6180.
  EXPECT_EQ(Flags(), 0x6180u);
  EXPECT_FALSE(m_App.Sheet().ApplyButton()->isEnabled());
}

TEST_F(QtSheet, AnIconPageShowsItsState) {
  Put(u"gFlags", 0x0040);
  m_App.InitInstance();
  m_App.Sheet().SelectPage(1);
  EXPECT_FALSE(Control<QCheckBox>("b0")->isChecked());
  EXPECT_FALSE(Control<QLineEdit>("b1")->isEnabled());
  // Nothing is stored for the priority, so the field shows 0 although it is disabled.
  EXPECT_EQ(Control<QLineEdit>("b1")->text().toStdString(), "0");
  ASSERT_FALSE(Control<QLabel>("b3")->pixmap().isNull());
  EXPECT_EQ(Control<QLabel>("b3")->pixmap().width(), 128);
}

TEST_F(QtSheet, TheAboutDialogShowsTheRunningProgramsVersion) {
  AboutDialog about;
  EXPECT_EQ(about.VersionText(), ToQString(AboutVersionLine()));
  // Rules out this fixed text, which the comparison above would accept if both sides gave it.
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
  // An editable combo box holds a line edit of its own, which must be left alone as well.
  combo->setEditable(true);
  combo->setEditText(QStringLiteral("#MLG#10001"));
  // Adding a widget to the page's layout makes page its parent, which deletes it at the end.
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
