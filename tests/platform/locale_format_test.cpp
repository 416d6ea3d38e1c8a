// The user's digit grouping, read from the locale the environment names.
#include "platform/locale_format.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace tnv::platform {
namespace {

// Sets LC_ALL for the test's duration.
class UserLocale : public ::testing::Test {
 protected:
  test::ScopedEnvironmentVariable m_LcAll{"LC_ALL"};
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

TEST_F(UserLocale, FrenchSeparatorComesThroughAsUtf16) {
  // Built from the system's locale sources into a private folder, so the test
  // does not depend on which locales the machine has installed.
  test::TempDir dir;
  const std::string target = (dir.Path() / "fr_FR.UTF-8").string();
  const test::RunResult built = test::RunProgram({"/usr/bin/localedef", "-i", "fr_FR", "-f", "UTF-8", target});
  if (built.m_ExitCode < 0 || built.m_ExitCode > 1 || !std::filesystem::exists(target)) {
    GTEST_SKIP() << "localedef cannot build fr_FR here: " << built.m_Stderr;
  }
  DigitGrouping g;
  {
    const test::ScopedEnvironmentVariable locPath("LOCPATH", dir.Str());
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
#ifdef __SANITIZE_ADDRESS__
    // glibc's newlocale leaks its copy of LOCPATH (36 bytes); only tests set it.
    const __lsan::ScopedDisabler libcLeak;
#endif
    g = UserDigitGrouping();
  }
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
