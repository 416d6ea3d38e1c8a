// The installation as a packager stages it: `cmake --install` of this build
// into a DESTDIR under /usr, then the programs started from there as a user
// would, and their effects checked with stat.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/helper_runner.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

#if defined(TNV_CMAKE_COMMAND) && defined(TNV_BUILD_DIR)

class InstalledPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    const test::RunResult install =
        test::RunProgram({TNV_CMAKE_COMMAND, "--install", TNV_BUILD_DIR, "--prefix", "/usr"},
                         {{"DESTDIR", (m_Temp / "stage").string()}});
    ASSERT_EQ(install.m_ExitCode, 0) << install.m_Stdout << install.m_Stderr;
  }
  fs::path Usr() const { return m_Temp / "stage" / "usr"; }
  fs::path Bin() const { return Usr() / "bin"; }
#if defined(TNV_HAVE_HELP2MAN) && defined(TNV_GZIP)
  // A manual page's roff text; pages are installed gzipped.
  std::string ReadPage(const char* page) const {
    const fs::path packed = Usr() / "share" / "man" / "man1" / (std::string(page) + ".gz");
    return test::RunProgram({TNV_GZIP, "-dc", packed.string()}).m_Stdout;
  }
#endif

  test::TempDir m_Temp;
};

TEST_F(InstalledPrograms, AreAllThereWithTheHelpersMessageTexts) {
  for (const char* program : {"tnv", "tnvreg", "HolderScan", "TnvUacHelper"}) {
    struct stat st {};
    ASSERT_EQ(::stat((Bin() / program).c_str(), &st), 0) << program;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << program;
    EXPECT_NE(st.st_mode & S_IXUSR, 0u) << program;
  }
  // The texts go to the data folder, not beside the programs.
  EXPECT_TRUE(fs::is_regular_file(Usr() / "share" / "tarnvell" / "TarnvellShim.dll.strings"));
  EXPECT_FALSE(fs::exists(Bin() / "TarnvellShim.dll.strings"));
#if defined(TNV_HAVE_HELP2MAN) && defined(TNV_GZIP)
  for (const char* page : {"tnv.1", "tnvreg.1", "HolderScan.1"}) {
    const std::string text = ReadPage(page);
    EXPECT_NE(text.find(".TH"), std::string::npos) << page;
  }
#endif
}

#ifdef TNV_HAVE_TNVCONFIG
// The configuration program answers --help and --version without a display,
// so that help2man can make its manual page on a build machine.
TEST_F(InstalledPrograms, TnvConfigAnswersHelpWithoutADisplay) {
  const std::map<std::string, std::string> noDisplay{
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  const test::RunResult help = test::RunProgram({(Bin() / "TnvConfig").string(), "--help"}, noDisplay);
  EXPECT_EQ(help.m_ExitCode, 0) << help.m_Stderr;
  EXPECT_TRUE(help.m_Stdout.starts_with("Usage: TnvConfig")) << help.m_Stdout;
  const test::RunResult version = test::RunProgram({(Bin() / "TnvConfig").string(), "--version"}, noDisplay);
  EXPECT_EQ(version.m_ExitCode, 0) << version.m_Stderr;
  EXPECT_TRUE(version.m_Stdout.starts_with("TnvConfig (Tarnvell) ")) << version.m_Stdout;
#if defined(TNV_HAVE_HELP2MAN) && defined(TNV_GZIP)
  const std::string page = ReadPage("TnvConfig.1");
  EXPECT_NE(page.find(".TH"), std::string::npos);
  EXPECT_NE(page.find("\\-\\-page"), std::string::npos) << "the page lists the options";
#endif
}
#endif

TEST_F(InstalledPrograms, TnvAnswersHelp) {
  const test::RunResult help = test::RunProgram({(Bin() / "tnv").string(), "--help"});
  EXPECT_EQ(help.m_ExitCode, 0) << help.m_Stderr;
  EXPECT_NE(help.m_Stdout.find("scan"), std::string::npos) << help.m_Stdout;
}

// Command k removes an empty directory; the installed helper runs it from an
// argument file as the writers leave one.
TEST_F(InstalledPrograms, HelperRunsAnArgumentFile) {
  const fs::path work = m_Temp / "work";
  fs::create_directories(work / "empty");
  const fs::path args = test::WriteArgumentFile(work, test::HelperRecord('k', (work / "empty").string(), "not used"));
  const test::RunResult run =
      test::RunProgram({(Bin() / "TnvUacHelper").string(), args.string()}, test::HelperEnvironment(work));
  EXPECT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
  struct stat st {};
  EXPECT_EQ(::lstat((work / "empty").c_str(), &st), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(::lstat(args.c_str(), &st), 0);  // the helper only reads its file
}

#endif

}  // namespace
}  // namespace tnv
