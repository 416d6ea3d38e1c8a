// The link commands of the argument file, run by TnvUacHelper as the writers
// run it; the results are checked with stat and readlink.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/helper_runner.h"
#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"

#ifdef TNV_EXE_TnvUacHelper

namespace tnv {
namespace {

namespace fs = std::filesystem;

std::string Record(char letter, const fs::path& path1, const fs::path& path2) {
  return test::HelperRecord(letter, path1.string(), path2.string());
}

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class LinkCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Tree / "data");
    fs::create_directories(m_Tree / "a" / "b");
    test::WriteBytes(m_Tree / "data" / "file.txt", "data");
    test::WriteBytes(m_Tree / "a" / "b" / "t", "t");
  }

  int Run(const std::vector<std::string>& records) { return test::RunHelperOnRecords(m_Dir.Path(), records); }

  test::TempDir m_Dir;
  fs::path m_Tree = m_Dir / "tree \xc3\xa4, x";  // spaces, a comma and a non-ASCII name pass unchanged
};

TEST_F(LinkCommandsTest, SeveralRecordsInOneFile) {
  const fs::path file = m_Tree / "data" / "file.txt";
  const int exitCode = Run({
      Record('h', file, m_Tree / "hard.txt"),
      Record('j', m_Tree / "j", m_Tree / "data"),
      Record('F', m_Tree / "l.txt", file),
      Record('D', m_Tree / "dl", m_Tree / "data"),
      Record('d', m_Tree / "a" / "l", m_Tree / "a" / "b"),
      Record('f', m_Tree / "a" / "fl", m_Tree / "a" / "b" / "t"),
      Record('f', m_Tree / "a" / "b" / "up", file),
      Record('j', m_Tree / "j", m_Tree / "data"),  // already so: 183, the last result
  });
  EXPECT_EQ(exitCode, 183);

  EXPECT_EQ(StatOf(file).st_nlink, 2u);
  EXPECT_EQ(StatOf(file).st_ino, StatOf(m_Tree / "hard.txt").st_ino);

  EXPECT_EQ(test::LinkTextOf(m_Tree / "j"), "/." + (m_Tree / "data").string());
  EXPECT_EQ(test::ReadBytes(m_Tree / "j" / "file.txt"), "data");  // the kernel follows the junction

  EXPECT_EQ(test::LinkTextOf(m_Tree / "l.txt"), file.string());
  EXPECT_EQ(test::LinkTextOf(m_Tree / "dl"), (m_Tree / "data").string());
  EXPECT_EQ(test::LinkTextOf(m_Tree / "a" / "l"), "b");
  EXPECT_EQ(test::LinkTextOf(m_Tree / "a" / "fl"), "b/t");
  EXPECT_EQ(test::LinkTextOf(m_Tree / "a" / "b" / "up"), "../../data/file.txt");
  EXPECT_EQ(test::ReadBytes(m_Tree / "a" / "b" / "up"), "data");
}

TEST_F(LinkCommandsTest, TheExitCodeIsTheLastSingleItemCommandsResult) {
  const fs::path file = m_Tree / "data" / "file.txt";
  EXPECT_EQ(Run({Record('h', m_Tree / "missing", m_Tree / "x"), Record('h', file, m_Tree / "y")}), 0);
  EXPECT_EQ(Run({Record('h', file, m_Tree / "z"), Record('h', m_Tree / "missing", m_Tree / "x")}), 2);
  // The same link again is "already there"; another file at the name is refused.
  EXPECT_EQ(Run({Record('h', file, m_Tree / "y")}), 183);
  EXPECT_EQ(Run({Record('h', file, m_Tree / "a" / "b" / "t")}), 183);
  EXPECT_EQ(test::ReadBytes(m_Tree / "a" / "b" / "t"), "t");
  EXPECT_EQ(StatOf(file).st_nlink, 3u);
}

TEST_F(LinkCommandsTest, JunctionCommandRePointsAndRefusesAFullDirectory) {
  EXPECT_EQ(Run({Record('j', m_Tree / "j", m_Tree / "data"), Record('j', m_Tree / "j", m_Tree / "a")}), 0);
  EXPECT_EQ(test::LinkTextOf(m_Tree / "j"), "/." + (m_Tree / "a").string());
  EXPECT_EQ(Run({Record('j', m_Tree / "a", m_Tree / "data")}), 145);
  EXPECT_TRUE(S_ISDIR(StatOf(m_Tree / "a").st_mode));
  EXPECT_EQ(test::ReadBytes(m_Tree / "a" / "b" / "t"), "t");
}

TEST_F(LinkCommandsTest, ASymbolicLinkOverAnExistingNameGives183) {
  EXPECT_EQ(Run({Record('F', m_Tree / "a" / "b" / "t", m_Tree / "data" / "file.txt")}), 183);
  EXPECT_TRUE(S_ISREG(StatOf(m_Tree / "a" / "b" / "t").st_mode));
  EXPECT_EQ(Run({Record('d', m_Tree / "missing" / "l", m_Tree / "data")}), 3);
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_Tree / "missing")));
}

// Single-item commands whose result must be the one Windows gives for the
// same case; the paths are relative to the test's tree ("/" at the end is a
// trailing separator, kept as written).
struct CommandResultCase {
  const char* name;
  char letter;
  const char* path1;
  const char* path2;
  int exitCode;
};

void PrintTo(const CommandResultCase& c, std::ostream* os) { *os << c.name; }

class CommandResult : public LinkCommandsTest, public ::testing::WithParamInterface<CommandResultCase> {
 protected:
  std::string InTree(const char* relative) const {
    return std::string(relative) == "not used" ? std::string(relative) : m_Tree.string() + "/" + relative;
  }
};

TEST_P(CommandResult, IsTheWindowsResult) {
  const CommandResultCase& c = GetParam();
  fs::create_directories(m_Tree / "empty");
  EXPECT_EQ(Run({test::HelperRecord(c.letter, InTree(c.path1), InTree(c.path2))}), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandResult,
    ::testing::Values(
        // RemoveDirectory tells a missing name (2) from a missing folder on the way (3).
        CommandResultCase{"k_missing_name", 'k', "nothing", "not used", 2},
        CommandResultCase{"k_missing_parent", 'k', "nowhere/nothing", "not used", 3},
        CommandResultCase{"k_empty_directory", 'k', "empty", "not used", 0},
        // A directory at the new name cannot be opened as a file: access denied.
        CommandResultCase{"h_new_name_is_a_directory", 'h', "data/file.txt", "empty", 5},
        CommandResultCase{"h_new_name_is_another_file", 'h', "data/file.txt", "a/b/t", 183},
        // A trailing separator on the junction's path names the same junction.
        CommandResultCase{"j_trailing_separator", 'j', "j/", "data", 0},
        CommandResultCase{"j_trailing_separator_on_an_empty_directory", 'j', "empty/", "data", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinkCommandsTest, JunctionPathWithATrailingSeparatorMakesTheJunctionAndFindsItAgain) {
  const std::string junction = (m_Tree / "j").string() + "/";
  EXPECT_EQ(Run({test::HelperRecord('j', junction, (m_Tree / "data").string())}), 0);
  EXPECT_EQ(test::LinkTextOf(m_Tree / "j"), "/." + (m_Tree / "data").string());
  EXPECT_EQ(Run({test::HelperRecord('j', junction, (m_Tree / "data").string())}), 183);
  EXPECT_EQ(test::LinkTextOf(m_Tree / "j"), "/." + (m_Tree / "data").string());
}

TEST_F(LinkCommandsTest, AUserLineThatIsNoSidStopsTheFileBeforeItsCommandRuns) {
  fs::create_directories(m_Tree / "first");
  fs::create_directories(m_Tree / "second");
  // The first record lacks its user line: the second command line would be
  // taken as the user ("-k"), and the first command must not run as it.
  const std::string first = std::string("-k \"") + (m_Tree / "first").string() + "\" \"not used\"\n";
  const std::string second = test::HelperRecord('k', (m_Tree / "second").string(), "not used");
  EXPECT_EQ(Run({first, second}), 13);
  EXPECT_TRUE(fs::is_directory(m_Tree / "first"));
  EXPECT_TRUE(fs::is_directory(m_Tree / "second"));
}

}  // namespace
}  // namespace tnv

#endif  // TNV_EXE_TnvUacHelper
