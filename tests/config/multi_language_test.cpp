// The text service: language matching, the English fallback, markers in any
// case, and the completeness of every table.
#include <gtest/gtest.h>

#include <string>

#include "config/language_table.h"
#include "config/multi_language.h"
#include "config/string_tables.h"
#include "platform/last_error.h"
#include "platform/text.h"

namespace tnv::config {
namespace {

// Looks strings up at two levels: through a CMultiLanguage whose language has been set, and
// through LoadLanguageString, which fills the buffer SharedText reads and returns the length, or 0
// when it finds nothing. Translate makes a new service per call and hands back a UTF-8 copy, so a
// later lookup cannot change a result already taken. The remaining tests go to the tables behind
// both and compare them with the English one, which is the reference for ids.
std::string Translate(std::uint16_t language, std::u16string_view text) {
  CMultiLanguage service;
  service.SetLanguage(language);
  return U8(service.TranslateText(text));
}

struct LanguageCase {
  const char* m_Name;
  std::uint16_t m_Language;
  const char* m_Caption;  // 10100
  const char* m_General;  // 10013
};

class LanguageMatching : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageMatching, ChoosesTheTableResourceLookupWouldChoose) {
  const LanguageCase& c = GetParam();
  EXPECT_EQ(Translate(c.m_Language, u"#MLG#10100"), c.m_Caption);
  EXPECT_EQ(Translate(c.m_Language, u"#MLG#10013"), c.m_General);
}

// Where no table has the full id, its low ten bits are tried: 3084 & 0x3FF is 12 and 1053 & 0x3FF
// is 29, and both have a table. 3079 gives 7 and 1081 gives 57, which have none, so English
// answers; the German table under 1031 is not taken for 3079.
INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageMatching,
    ::testing::Values(LanguageCase{"English", 1033, "Tarnvell Configuration", "General"},
                      LanguageCase{"German", 1031, "Tarnvell-Konfiguration", "Allgemein"},
                      LanguageCase{"FrenchFullIdFindsTableUnder12", 1036, "Configuration de Tarnvell", "Général"},
                      LanguageCase{"CanadianFrenchFindsTableUnder12", 3084, "Configuration de Tarnvell", "Général"},
                      LanguageCase{"SwedishFullIdFindsTableUnder29", 1053, "Tarnvell-inställningar", "Allmänt"},
                      LanguageCase{"DutchHasATableButNoListEntry", 1043, "Tarnvell-configuratie", "Algemeen"},
                      LanguageCase{"AustrianGermanFallsBackToEnglish", 3079, "Tarnvell Configuration", "General"},
                      LanguageCase{"UnknownLanguageIsEnglish", 1081, "Tarnvell Configuration", "General"},
                      LanguageCase{"ZeroIsEnglish", 0, "Tarnvell Configuration", "General"}),
    [](const auto& param) { return std::string(param.param.m_Name); });

TEST(TranslateText, MarkerPrefixIgnoresCase) {
  EXPECT_EQ(Translate(1033, u"#mlg#10001"), "Smart Move");
  EXPECT_EQ(Translate(1033, u"#Mlg#10001"), "Smart Move");
}

TEST(TranslateText, OtherTextsComeBackUnchanged) {
  CMultiLanguage service;
  const std::u16string text = u"#MLG 10001";
  // Equal addresses show that the result is a view of the caller's own text, so it is valid just
  // as long as that text. The second # is missing here, so this is no marker.
  EXPECT_EQ(service.TranslateText(text).data(), text.data());
  EXPECT_EQ(Translate(1033, u"Plain"), "Plain");
  EXPECT_EQ(Translate(1033, u""), "");
}

TEST(TranslateText, AStringMissingInTheLanguageIsTheEnglishOne) {
  // Turkish and Dutch have no "Copy Mode"; the buffer must not keep whatever
  // the previous lookup left there.
  EXPECT_EQ(Translate(1055, u"#MLG#10013"), "Genel");
  // The fallback works per string, not per table: the Turkish table answers 10013 itself and lacks
  // just this id.
  EXPECT_EQ(Translate(1055, u"#MLG#10086"), "Copy Mode");
  EXPECT_EQ(Translate(1043, u"#MLG#10083"), "Back-up");
  EXPECT_EQ(Translate(1043, u"#MLG#10086"), "Copy Mode");
}

TEST(TranslateText, AnIdNoTableKnowsIsEmpty) {
  EXPECT_EQ(Translate(1031, u"#MLG#10013"), "Allgemein");
  EXPECT_EQ(Translate(1031, u"#MLG#10099"), "");
  // The prefix alone makes it a marker, so a lack of digits gives an empty text and not the input
  // back.
  EXPECT_EQ(Translate(1031, u"#MLG#"), "");
}

TEST(LoadLanguageString, AnIdBeyondTheStringRangeFailsWith1814AndLeavesTheBuffer) {
  ASSERT_EQ(LoadLanguageString(ProgramStrings(), 10013, 1033), 7u);
  // Cleared so that the 1814 below must come from the next call.
  platform::SetLastError(0);
  EXPECT_EQ(LoadLanguageString(ProgramStrings(), 0x100000 - 16, 1033), 0u);
  EXPECT_EQ(platform::LastError(), 1814u);
  // The English fallback belongs to TranslateText: here a string missing in Turkish is a plain 0,
  // and the buffer still holds the seven units of "General" from the first load.
  EXPECT_EQ(LoadLanguageString(ProgramStrings(), 10086, 1055), 0u);
  EXPECT_EQ(U8(SharedText()), "General");
}

TEST(LoadLanguageString, CutsLongStringsAt259Units) {
  const std::u16string longText(400, u'x');
  const StringEntry entries[] = {{1, longText}};
  const StringTable table{1033, entries};
  const StringTable* tables[] = {&table};
  const StringModule module{tables};
  EXPECT_EQ(LoadLanguageString(module, 1, 1033), 259u);
  EXPECT_EQ(SharedText(), std::u16string(259, u'x'));
}

TEST(LoadLanguageString, TheBrowseButtonCarriesTheSingleEllipsisCharacter) {
  // Asserted first, as a failed load would leave an older text in the buffer to be compared.
  ASSERT_GT(LoadLanguageString(ProgramStrings(), 10055, 1033), 0u);
  EXPECT_EQ(SharedText(), u"Browse\u2026");
}

TEST(LanguageTable, OffersSeventeenLanguagesInListOrder) {
  // Asserted because indexes up to 14 are read next.
  ASSERT_EQ(LanguageCount(), 17);
  EXPECT_EQ(LanguageTable[0].m_Language, 1033u);
  EXPECT_EQ(LanguageTable[3].m_Language, 1036u);
  // Each name in its own language, so a user finds theirs in any interface
  // language.
  EXPECT_EQ(U8(LanguageTable[10].m_Name), "Português (Brasil)");
  EXPECT_EQ(U8(LanguageTable[4].m_Name), "Deutsch");
  EXPECT_EQ(U8(LanguageTable[7].m_Name), "日本語");
  EXPECT_EQ(LanguageTable[14].m_Language, 1053u);
  // Dutch has a table but no list entry, hence 18 tables and 17 languages.
  EXPECT_EQ(FindLanguage(1043), -1);
  EXPECT_EQ(FindLanguage(1031), 4);
}

// Every table carries every id of the English table (Dutch and Turkish
// without "Copy Mode"), and its icon page titles share one parent node.
class TableCompleteness : public ::testing::TestWithParam<const StringTable*> {};

TEST_P(TableCompleteness, HasEveryEnglishIdAndOneIconParent) {
  const StringTable& table = *GetParam();
  const StringTable& english = *ProgramStrings().TableFor(1033);
  const bool lacksCopyMode = table.m_Language == 19 || table.m_Language == 1055;
  for (const StringEntry& entry : english.m_Entries) {
    if (entry.m_Id == 10086 && lacksCopyMode) {
      // Checks that the gap is real, so adding the string to one of these tables means changing
      // this exception too. 19 is Dutch: 1043 & 0x3FF.
      EXPECT_TRUE(table.Find(entry.m_Id).empty());
      continue;
    }
    const std::u16string_view text = table.Find(entry.m_Id);
    EXPECT_FALSE(text.empty()) << "id " << entry.m_Id;
    // LoadLanguageString cuts at 259 units, so a longer text would lose its end.
    EXPECT_LT(text.size(), 260u) << "id " << entry.m_Id;
  }
  const std::u16string_view icon = table.Find(10052);
  for (std::uint32_t title : {10056u, 10061u, 10071u}) {
    const std::u16string_view text = table.Find(title);
    // Without the separator, substr would take the whole title, so the test stops here.
    ASSERT_NE(text.find(u"::"), std::u16string_view::npos) << title;
    EXPECT_EQ(text.substr(0, text.find(u"::")), icon) << title;
  }
}

std::string TableName(const ::testing::TestParamInfo<const StringTable*>& info) {
  return "Language" + std::to_string(info.param->m_Language);
}

INSTANTIATE_TEST_SUITE_P(AllTables, TableCompleteness, ::testing::ValuesIn(ProgramStrings().m_Tables), TableName);

TEST(StringTables, EighteenLanguagesUnderTheirIds) {
  const std::uint16_t ids[] = {12, 19, 29, 1029, 1031, 1032, 1033, 1040, 1041,
                               1042, 1045, 1046, 1049, 1051, 1055, 1058, 2052, 3082};
  // The ids are distinct, so 18 tables and 18 hits leave no room for another.
  EXPECT_EQ(ProgramStrings().m_Tables.size(), 18u);
  for (std::uint16_t id : ids) EXPECT_NE(ProgramStrings().TableFor(id), nullptr) << id;
}

}  // namespace
}  // namespace tnv::config
