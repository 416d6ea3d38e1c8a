// The interface language of a user without a stored one: named by the
// locale, as the desktop's other programs take it.
#include <gtest/gtest.h>

#include <string>

#include "config/language_table.h"
#include "config/ui_language.h"
#include "tests/config/locale_environment.h"

namespace tnv::config {
namespace {

// Tests how a locale becomes a language id in two steps. LanguageForLocale reads the language code
// at the front of a locale name and gives 0 when the list has no match. EnvironmentLanguage takes
// the name from LC_ALL, LC_MESSAGES or LANG, in that order, and turns a missing match into
// English. LocaleEnvironment keeps these variables under control and restores them.
struct LocaleCase {
  const char* m_Locale;
  std::uint16_t m_Language;  // 0: the program offers no language for it
};

class LocaleLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleLanguage, MapsTheLocalesLanguageCode) {
  EXPECT_EQ(LanguageForLocale(GetParam().m_Locale), GetParam().m_Language) << GetParam().m_Locale;
}

// The territory plays no part, so de_AT gives 1031 like de_DE. The code must match whole: deu is
// not de. Dutch gives 0 because it is not in the list, though it has a table.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleLanguage,
                         ::testing::Values(LocaleCase{"de_DE.UTF-8", 1031}, LocaleCase{"de", 1031},
                                           LocaleCase{"de_AT@euro", 1031}, LocaleCase{"ja_JP.UTF-8", 1041},
                                           LocaleCase{"zh_CN.UTF-8", 2052}, LocaleCase{"pt_BR", 1046},
                                           LocaleCase{"fr_CA.UTF-8", 1036}, LocaleCase{"sv_SE", 1053},
                                           LocaleCase{"es_ES.UTF-8", 3082}, LocaleCase{"en_GB.UTF-8", 1033},
                                           LocaleCase{"C", 0}, LocaleCase{"C.UTF-8", 0}, LocaleCase{"POSIX", 0},
                                           LocaleCase{"nl_NL.UTF-8", 0}, LocaleCase{"", 0},
                                           LocaleCase{"deu", 0}));

TEST(LocaleLanguage, EveryOfferedLanguageIsReachedByItsCode) {
  // The made-up territory XX leaves the code alone to decide, for every entry.
  for (int i = 0; i < LanguageCount(); ++i)
    EXPECT_EQ(LanguageForLocale(std::string(LanguageTable[i].m_LocaleCode) + "_XX.UTF-8"), LanguageTable[i].m_Language);
}

TEST(EnvironmentLanguage, LangNamesTheLanguage) {
  test::LocaleEnvironment locale("de_DE.UTF-8");
  EXPECT_EQ(EnvironmentLanguage(), 1031);
}

TEST(EnvironmentLanguage, LcMessagesWinsOverLangAndLcAllOverBoth) {
  // Its end also undoes the setenv calls below, as it restores both variables set there.
  test::LocaleEnvironment locale("de_DE.UTF-8");
  ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
  EXPECT_EQ(EnvironmentLanguage(), 1041);
  ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
  EXPECT_EQ(EnvironmentLanguage(), 1036);
  ::setenv("LC_ALL", "", 1);  // set but empty counts as unset
  EXPECT_EQ(EnvironmentLanguage(), 1041);
}

TEST(EnvironmentLanguage, ALocaleWithoutAnOfferedLanguageGivesEnglish) {
  for (const char* lang : {"C", "POSIX", "nl_NL.UTF-8", ""}) {
    test::LocaleEnvironment locale(lang);
    EXPECT_EQ(EnvironmentLanguage(), 1033) << lang;
  }
}

}  // namespace
}  // namespace tnv::config
