// The user's digit grouping, read from the locale the environment names.
#include "platform/locale_format.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/sanitizer.h"
#include "tests/support/test_support.h"

#ifdef TNV_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace tnv::platform {
namespace {

// Sets LC_ALL for the test's duration.
class UserLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("LC_ALL")) m_Old = old;
  }
  void TearDown() override {
    if (m_Old) ::setenv("LC_ALL", m_Old->c_str(), 1);
    else ::unsetenv("LC_ALL");
  }
  std::optional<std::string> m_Old;
};

TEST_F(UserLocale, CLocaleGroupsNothing) {
  ::setenv("LC_ALL", "C", 1);
  const DigitGrouping g = UserDigitGrouping();
  EXPECT_TRUE(g.m_Separator.empty());
  EXPECT_TRUE(g.m_Sizes.empty());
}

TEST_F(UserLocale, MissingLocaleFallsBackToPlainDigits) {
  ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  EXPECT_TRUE(UserDigitGrouping().m_Separator.empty());
}

// French number formatting and nothing else, with a character map of ASCII
// and the one separator it needs: localedef builds it in milliseconds, where
// the whole fr_FR locale with the full UTF-8 map takes seconds.
void WriteFrenchNumbersLocaleSource(const std::filesystem::path& source, const std::filesystem::path& charmap) {
  std::ofstream map(charmap);
  map << "<code_set_name> UTF-8\n<comment_char> %\n<escape_char> /\n<mb_cur_min> 1\n<mb_cur_max> 3\nCHARMAP\n";
  for (unsigned c = 0; c < 0x80; ++c) {
    char line[32];
    std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", c, c);
    map << line;
  }
  map << "<U202F> /xe2/x80/xaf\nEND CHARMAP\n";
  std::ofstream(source) << "comment_char %\nescape_char /\nLC_NUMERIC\n"
                           "decimal_point \",\"\nthousands_sep \"<U202F>\"\ngrouping 3\nEND LC_NUMERIC\n";
}

TEST_F(UserLocale, FrenchSeparatorComesThroughAsUtf16) {
  // Built into a private folder, so the test does not depend on which
  // locales the machine has installed.
  test::TempDir dir;
  const std::string target = (dir.Path() / "fr_FR.UTF-8").string();
  WriteFrenchNumbersLocaleSource(dir.Path() / "fr_numbers", dir.Path() / "charmap");
  // Exit code 1: built, with warnings about the categories left out.
  const test::RunResult built = test::RunProgram(
      {"/usr/bin/localedef", "-i", (dir.Path() / "fr_numbers").string(), "-f", (dir.Path() / "charmap").string(), target});
  if (built.m_ExitCode < 0 || built.m_ExitCode > 1 || !std::filesystem::exists(target)) {
    GTEST_SKIP() << "localedef cannot build fr_FR here: " << built.m_Stderr;
  }
  const char* oldLocPath = std::getenv("LOCPATH");
  const std::string savedLocPath = oldLocPath ? oldLocPath : "";
  ::setenv("LOCPATH", dir.Str().c_str(), 1);
  ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
#ifdef TNV_TEST_ASAN
  // glibc's newlocale leaks its copy of LOCPATH (36 bytes); only tests set it.
  const __lsan::ScopedDisabler libcLeak;
#endif
  const DigitGrouping g = UserDigitGrouping();
  if (oldLocPath) ::setenv("LOCPATH", savedLocPath.c_str(), 1);
  else ::unsetenv("LOCPATH");
  // A narrow no-break space, three bytes in UTF-8, one unit in UTF-16.
  EXPECT_EQ(g.m_Separator, u"\u202F");
  ASSERT_FALSE(g.m_Sizes.empty());
  EXPECT_EQ(g.m_Sizes[0], 3);
}

TEST_F(UserLocale, TheProcessLocaleIsLeftAlone) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  const std::string before = ::setlocale(LC_NUMERIC, nullptr);
  UserDigitGrouping();
  EXPECT_EQ(before, ::setlocale(LC_NUMERIC, nullptr));
}

}  // namespace
}  // namespace tnv::platform
