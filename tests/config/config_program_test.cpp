// The program's start: language of the texts, the pages and the page tree,
// and the About dialog's version line.
#include <gtest/gtest.h>

#include "config/config_program.h"
#include "config/language_table.h"
#include "config/module_version.h"
#include "platform/text.h"
#include "tests/config/config_test_env.h"

namespace tnv::config {
namespace {

// Flattens a page tree into one line that a test can compare: siblings are joined by commas, and
// children follow their parent in parentheses by recursion, as in "A, B (C (D), E)".
std::string Describe(const std::vector<PageTreeNode>& nodes) {
  std::string text;
  for (const PageTreeNode& node : nodes) {
    if (!text.empty()) text += ", ";
    text += U8(node.m_Text);
    if (!node.m_Children.empty()) text += " (" + Describe(node.m_Children) + ")";
  }
  return text;
}

// Start is left to each test, because the registry values and the locale must be in place before
// it runs.
class ProgramStart : public test::ConfigTestEnv {
 protected:
  CMultiLanguage m_Language;
  TnvConfigProgram m_Program{m_Restart};
};

TEST_F(ProgramStart, FourPagesUnderGeneralAndIcon) {
  PutUser(u"gFlags", 0);
  m_Program.Start(m_Language);
  EXPECT_EQ(m_Language.Language(), 1033);
  EXPECT_EQ(m_Program.Sheet().Pages().size(), 4u);
  // Four pages but five titles: "Icon" only groups the three below it and has no page of its own.
  EXPECT_EQ(Describe(m_Program.Sheet().PageTree(m_Language)), "General, Icon (Hardlink, Junction, Symbolic Link)");
}

TEST_F(ProgramStart, JunctionsOffLeaveOutTheJunctionPage) {
  PutUser(u"gFlags", GF_JUNCTION_OFF);
  m_Program.Start(m_Language);
  EXPECT_EQ(Describe(m_Program.Sheet().PageTree(m_Language)), "General, Icon (Hardlink, Symbolic Link)");
}

TEST_F(ProgramStart, GermanTextsForLanguage1031) {
  PutUser(u"Language", 1031);
  m_Program.Start(m_Language);
  EXPECT_EQ(m_Language.Language(), 1031);
  EXPECT_EQ(Describe(m_Program.Sheet().PageTree(m_Language)),
            "Allgemein, Symbol (Hardlink, Junction, Symbolische Verknüpfung)");
  EXPECT_EQ(U8(m_Language.TranslateText(kSheetCaption)), "Tarnvell-Konfiguration");
}

TEST_F(ProgramStart, FrenchTextsForLanguage1036) {
  PutUser(u"Language", 1036);
  m_Program.Start(m_Language);
  EXPECT_EQ(U8(m_Language.TranslateText(kEmptyPageText)), "Choisissez une sous-page");
}

TEST_F(ProgramStart, OnlyTheLow16BitsOfTheLanguageCount) {
  // The low half of 0x00050407 is 0x0407, which is 1031; the high half, 5, must not matter.
  PutUser(u"Language", 0x00050407);
  m_Program.Start(m_Language);
  EXPECT_EQ(m_Language.Language(), 1031);
}

TEST_F(ProgramStart, WithoutSettingsTheTextsAreEnglish) {
  m_Program.Start(m_Language);
  EXPECT_EQ(m_Language.Language(), 1033);
  EXPECT_EQ(U8(m_Language.TranslateText(kAboutEntry)), "&About");
  EXPECT_EQ(m_Program.Sheet().Pages().size(), 4u);
}

TEST_F(ProgramStart, WithoutASettingTheTextsFollowTheLocale) {
  // Replaces the fixture's "C" locale for this test, and has to exist before Start picks the
  // language.
  test::LocaleEnvironment german("de_DE.UTF-8");
  m_Program.Start(m_Language);
  EXPECT_EQ(m_Language.Language(), 1031);
  EXPECT_EQ(U8(m_Language.TranslateText(kSheetCaption)), "Tarnvell-Konfiguration");
  EXPECT_FALSE(m_Program.HasStoredSettings());
  m_Program.General().Initialise();
  EXPECT_EQ(m_Program.General().SelectedLanguage(), FindLanguage(1031));
}

TEST_F(ProgramStart, AStoredLanguageWinsOverTheLocale) {
  test::LocaleEnvironment german("de_DE.UTF-8");
  // The stored language differs both from the German locale and from the English fallback, so 1036
  // can only come from the registry.
  PutUser(u"Language", 1036);
  m_Program.Start(m_Language);
  EXPECT_EQ(m_Language.Language(), 1036);
  EXPECT_TRUE(m_Program.HasStoredSettings());
}

TEST(PageTree, TitlesWithoutMarkersAndDeeperLevels) {
  CMultiLanguage english;
  // "::" separates the levels of a title, and "#MLG#10013" is looked up in the language table,
  // giving "General".
  const auto tree = BuildPageTree({u"A", u"B::C::D", u"B::E", u"#MLG#10013"}, english);
  EXPECT_EQ(Describe(tree), "A, B (C (D), E), General");
  // "B" exists only as a prefix of other titles, hence -1. "E" comes from the third title in the
  // list, so its page index is 2.
  EXPECT_EQ(tree[1].m_Page, -1);
  EXPECT_EQ(tree[1].m_Children[1].m_Page, 2);
}

TEST(AboutDialog, VersionLineFromTheFileVersion) {
  // Each 32-bit word holds two 16-bit numbers, high half first: 0x00020005 gives 2.5 and
  // 0x00000001 gives 0.1.
  EXPECT_EQ(U8(FormatVersionLine(0x00020005, 0x00000001)), "Tarnvell 2.5.0.1");
  const std::string line = U8(AboutVersionLine());
  // The module's real version changes between builds, so only the prefix and the three dots of a
  // four-part number are checked.
  EXPECT_EQ(line.rfind("Tarnvell ", 0), 0u);
  EXPECT_EQ(std::count(line.begin(), line.end(), '.'), 3);
}

}  // namespace
}  // namespace tnv::config
