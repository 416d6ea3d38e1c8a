// tnv link and tnv relink run as a user runs them, checked with lstat and
// readlink.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

std::string ReadLink(const fs::path& p) {
  char buffer[4096];
  const ssize_t n = readlink(p.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

class TnvLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Temp / "dir");
    test::WriteBytes(m_Temp / "file", "content");
  }
  test::RunResult Tnv(std::vector<std::string> args) {
    args.insert(args.begin(), TNV_EXE_tnv);
    return test::RunProgram(args, {{"TARNVELL_REGISTRY_DIR", (m_Temp / "registry").string()}});
  }
  std::string P(const std::string& name) const { return (m_Temp / name).string(); }
  test::TempDir m_Temp;
};

TEST_F(TnvLinkTest, HardLinkIsANameOfTheSameInodeAndAgainIsNoFailure) {
  ASSERT_EQ(Tnv({"link", "hard", P("file"), P("second")}).m_ExitCode, 0);
  struct stat a {}, b {};
  ASSERT_EQ(lstat(P("file").c_str(), &a), 0);
  ASSERT_EQ(lstat(P("second").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 2u);
  const test::RunResult again = Tnv({"link", "hard", P("file"), P("second")});
  EXPECT_EQ(again.m_ExitCode, 0);
  EXPECT_NE(again.m_Stderr.find("is already a name of"), std::string::npos) << again.m_Stderr;
}

TEST_F(TnvLinkTest, SymbolicAndJunctionLinksStoreTheirTargets) {
  ASSERT_EQ(Tnv({"link", "symbolic", P("dir"), P("abs")}).m_ExitCode, 0);
  EXPECT_EQ(ReadLink(m_Temp / "abs"), P("dir"));
  ASSERT_EQ(Tnv({"link", "symbolic", "--relative", P("dir"), P("rel")}).m_ExitCode, 0);
  EXPECT_EQ(ReadLink(m_Temp / "rel"), "dir");
  ASSERT_EQ(Tnv({"link", "junction", P("dir"), P("junction")}).m_ExitCode, 0);
  EXPECT_EQ(ReadLink(m_Temp / "junction"), "/." + P("dir"));
  EXPECT_TRUE(fs::is_directory(m_Temp / "junction"));
}

TEST_F(TnvLinkTest, AFailureNamesThePathAndTheReason) {
  test::WriteBytes(m_Temp / "taken", "x");
  const test::RunResult taken = Tnv({"link", "symbolic", P("dir"), P("taken")});
  EXPECT_EQ(taken.m_ExitCode, 1);
  EXPECT_EQ(taken.m_Stderr, "tnv link symbolic: '" + P("taken") + "': the name exists (183)\n");
  EXPECT_EQ(test::ReadBytes(m_Temp / "taken"), "x");  // nothing replaced

  const test::RunResult missing = Tnv({"link", "hard", P("nothing"), P("new")});
  EXPECT_EQ(missing.m_ExitCode, 1);
  EXPECT_EQ(missing.m_Stderr, "tnv link hard: '" + P("new") + "': no such file (2)\n");
}

TEST_F(TnvLinkTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Tnv({"link"}).m_ExitCode, 2);
  EXPECT_EQ(Tnv({"link", "hard", P("file")}).m_ExitCode, 2);
  EXPECT_EQ(Tnv({"link", "hard", "--relative", P("file"), P("x")}).m_ExitCode, 2);
  EXPECT_EQ(Tnv({"relink", "hard", P("file"), P("x")}).m_ExitCode, 2);
  const test::RunResult help = Tnv({"link", "--help"});
  EXPECT_EQ(help.m_ExitCode, 0);
  EXPECT_EQ(help.m_Stdout.rfind("usage: tnv link hard", 0), 0u);
}

#endif

}  // namespace
}  // namespace tnv
