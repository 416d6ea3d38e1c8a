// The change lines of tnv -v: the code of the change and the item's path
// relative to the root of its tree, for one tree and for several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "platform/text.h"
#include "report/outcome_table.h"
#include "tools/tnv/change_lines.h"

namespace tnv::tool {
namespace {

// A path spelt with '/', in the platform's separator.
std::u16string Native(std::string path) {
  for (char& c : path)
    if (c == '/') c = static_cast<char>(platform::kPathSeparator);
  return Utf8ToUtf16(path);
}

struct ChangeLineCase {
  const char* m_Name;
  std::vector<std::string> m_Roots;
  Outcome m_Outcome;
  std::string m_Path;
  std::string m_Line;
};

class ChangeLinesTest : public testing::TestWithParam<ChangeLineCase> {};

TEST_P(ChangeLinesTest, CodeAndPathBelowTheRoot) {
  const ChangeLineCase& c = GetParam();
  std::vector<std::u16string> roots;
  for (const std::string& root : c.m_Roots) roots.push_back(Native(root));
  const ChangeLines lines(roots);
  EXPECT_EQ(lines.Line(RowOf(c.m_Outcome), Native(c.m_Path)), Native(c.m_Line));
}

const ChangeLineCase kChangeLineCases[] = {
    {"FileBelowTheRoot", {"/d/copy"}, Outcome::FileCopied, "/d/copy/a/b.txt", "+f a/b.txt"},
    {"RootGivenWithSeparator", {"/d/copy/"}, Outcome::FolderCreated, "/d/copy/sub", "+d sub"},
    {"TheRootItself", {"/d/copy"}, Outcome::FolderCreated, "/d/copy", "+d ."},
    {"Removal", {"/d/copy"}, Outcome::SymlinkRemoved, "/d/copy/old", "-s old"},
    {"GroupName", {"/d/copy"}, Outcome::GroupLinked, "/d/copy/x", "*h x"},
    // A sibling whose name begins like the root is not below it.
    {"NameThatBeginsLikeTheRoot", {"/d/copy"}, Outcome::FileCopied, "/d/copy2/a", "+f /d/copy2/a"},
    // Several trees into one DEST: each path keeps its tree's name.
    {"SeveralTreesKeepTheirNames", {"/d/one", "/d/two"}, Outcome::FileCopied, "/d/two/a", "+f two/a"},
    {"SeveralTreesTheirRoots", {"/d/one", "/d/two"}, Outcome::FolderCreated, "/d/one", "+d one"},
    {"RootAtTheTop", {"/"}, Outcome::FileRemoved, "/a", "-f a"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ChangeLinesTest, testing::ValuesIn(kChangeLineCases),
                         [](const testing::TestParamInfo<ChangeLineCase>& c) { return std::string(c.param.m_Name); });

// Every outcome the run's changes are shown for is one the log writes a line
// for, and nothing unchanged is shown.
TEST(ChangeRowsTest, OnlyChangesHaveACode) {
  for (const Outcome unchanged : {Outcome::FileUnchanged, Outcome::FolderPresent, Outcome::LinkPresent,
                                  Outcome::SymlinkPresent, Outcome::GroupKept, Outcome::FileCopyFailed,
                                  Outcome::SymlinkExcluded, Outcome::FileWalked})
    EXPECT_TRUE(RowOf(unchanged).m_Change.empty()) << RowOf(unchanged).m_Name;
  for (const Outcome changed : {Outcome::FileCopied, Outcome::FolderRemoved, Outcome::CloneLinked,
                                Outcome::JunctionDangling, Outcome::MountPointRemoved, Outcome::FileCleared})
    EXPECT_FALSE(RowOf(changed).m_Change.empty()) << RowOf(changed).m_Name;
}

}  // namespace
}  // namespace tnv::tool
