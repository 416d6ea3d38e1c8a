// tnv link and tnv relink run as a user runs them, checked with lstat and
// readlink.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

std::string ReadLink(const fs::path& p) { return test::LinkTextOf(p); }

// What a line of the program's standard error ends with (text mode on Windows).
#ifdef _WIN32
constexpr const char kLineEnd[] = "\r\n";
#else
constexpr const char kLineEnd[] = "\n";
#endif

// GoogleTest builds a new fixture for each test, so the names one test makes in m_Temp are not
// there for the next, and every test starts with the folder "dir" and the file "file".
class TnvLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Temp / "dir");
    test::WriteBytes(m_Temp / "file", "content");
  }
  // Callers pass only what follows the program name; args is taken by value because the path of
  // the program is put in front of it.
  test::RunResult Tnv(std::vector<std::string> args) {
    args.insert(args.begin(), TNV_EXE_tnv);
    return test::RunProgram(args, {{"TARNVELL_REGISTRY_DIR", (m_Temp / "registry").string()}});
  }
  std::string P(const std::string& name) const { return (m_Temp / name).string(); }
  test::TempDir m_Temp;
};

TEST_F(TnvLinkTest, HardLinkIsANameOfTheSameInodeAndAgainIsNoFailure) {
  ASSERT_EQ(Tnv({"link", "hard", P("file"), P("second")}).m_ExitCode, 0);
  // Follow::No asks about the name itself, so a symbolic link made in place of a hard one would
  // show its own identity and fail the comparison below.
  const test::ItemFacts a = test::QueryItem(P("file"), test::Follow::No);
  const test::ItemFacts b = test::QueryItem(P("second"), test::Follow::No);
  ASSERT_TRUE(a.m_Exists);
  ASSERT_TRUE(b.m_Exists);
  EXPECT_EQ(a.m_Id, b.m_Id);
  EXPECT_EQ(a.m_Links, 2u);
  // The same command over its own result is a success with a note, unlike a name held by something
  // else, which gives exit code 1.
  const test::RunResult again = Tnv({"link", "hard", P("file"), P("second")});
  EXPECT_EQ(again.m_ExitCode, 0);
  EXPECT_NE(again.m_Stderr.find("is already a name of"), std::string::npos) << again.m_Stderr;
}

TEST_F(TnvLinkTest, SymbolicAndJunctionLinksStoreTheirTargets) {
#ifdef _WIN32
  GTEST_SKIP() << "expects the Linux spellings of symbolic links and junctions";
#endif
  ASSERT_EQ(Tnv({"link", "symbolic", P("dir"), P("abs")}).m_ExitCode, 0);
  EXPECT_EQ(ReadLink(m_Temp / "abs"), P("dir"));
  ASSERT_EQ(Tnv({"link", "symbolic", "--relative", P("dir"), P("rel")}).m_ExitCode, 0);
  // Both names lie in m_Temp, so the path from the link's folder to its target is just "dir".
  EXPECT_EQ(ReadLink(m_Temp / "rel"), "dir");
  ASSERT_EQ(Tnv({"link", "junction", P("dir"), P("junction")}).m_ExitCode, 0);
  // A junction is told from a symbolic link by its text: for a folder /t/dir it is "/./t/dir",
  // which the system resolves to the same place.
  EXPECT_EQ(ReadLink(m_Temp / "junction"), "/." + P("dir"));
  // is_directory follows the link, so this shows that the prefixed text really leads to the
  // folder.
  EXPECT_TRUE(fs::is_directory(m_Temp / "junction"));
}

// The reason in the words of the system the program runs on.
#ifdef _WIN32
const std::string kExistsText = "the name exists (183)";
const std::string kMissingText = "no such file (2)";
#else
const std::string kExistsText = "file exists (EEXIST)";
const std::string kMissingText = "no such file or directory (ENOENT)";
#endif

TEST_F(TnvLinkTest, AFailureNamesThePathAndTheReason) {
  if (!test::RunningUnderWine()) {  // Wine fakes symbolic links: it makes one over the name
    test::WriteBytes(m_Temp / "taken", "x");
    const test::RunResult taken = Tnv({"link", "symbolic", P("dir"), P("taken")});
    EXPECT_EQ(taken.m_ExitCode, 1);
    // The whole text is compared, so one extra line of output fails the test too.
    EXPECT_EQ(taken.m_Stderr, "tnv link symbolic: '" + P("taken") + "': " + kExistsText + kLineEnd);
    EXPECT_EQ(test::ReadBytes(m_Temp / "taken"), "x");  // nothing replaced
  }

  // The source is what is missing here, yet the message names the new name.
  const test::RunResult missing = Tnv({"link", "hard", P("nothing"), P("new")});
  EXPECT_EQ(missing.m_ExitCode, 1);
  EXPECT_EQ(missing.m_Stderr, "tnv link hard: '" + P("new") + "': " + kMissingText + kLineEnd);
}

TEST_F(TnvLinkTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Tnv({"link"}).m_ExitCode, 2);
  EXPECT_EQ(Tnv({"link", "hard", P("file")}).m_ExitCode, 2);
  // --relative is accepted for symbolic links only as far as these tests go; with hard it is a
  // usage error, which exits with 2 where a failed operation exits with 1.
  EXPECT_EQ(Tnv({"link", "hard", "--relative", P("file"), P("x")}).m_ExitCode, 2);
  EXPECT_EQ(Tnv({"relink", "hard", P("file"), P("x")}).m_ExitCode, 2);
  const test::RunResult help = Tnv({"link", "--help"});
  EXPECT_EQ(help.m_ExitCode, 0);
  // rfind with position 0 can match only at the start, so the usage line has to come first.
  EXPECT_EQ(help.m_Stdout.rfind("usage: tnv link hard", 0), 0u);
}

#endif

}  // namespace
}  // namespace tnv
