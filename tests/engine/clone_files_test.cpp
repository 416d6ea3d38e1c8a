// CloneFiles on real trees: destination names become hard links (or symbolic
// links) of their source files, checked with stat and readlink; a second run
// finds them present; the log lines and counters say so.
#include "engine/links/clone_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "links/path_forms.h"
#include "tests/engine/tree_operation_fixture.h"
#include "tests/support/job_words.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::Inode;

class CloneFilesTest : public test::TreeOperationTest {
 protected:
  // A group of three names of one file (a, sub/b, sub/c) and a single file d.
  void MakeTree() {
    fs::create_directories(m_Src / "sub");
    test::WriteBytes(m_Src / "a", "grouped");
    ASSERT_FALSE(test::MakeHardLink(m_Src / "a", m_Src / "sub" / "b"));
    ASSERT_FALSE(test::MakeHardLink(m_Src / "a", m_Src / "sub" / "c"));
    test::WriteBytes(m_Src / "d", "single!!!");
  }
  // The folders a clone's directory step makes before the files.
  void MakeDestinationFolders() { fs::create_directories(m_Dst / "sub"); }

  [[nodiscard]] ErrorCode Clone(ProgressChannel* progress = nullptr) {
    return CloneFiles(m_C, ContextOf(m_C, m_Stats, m_Failures, progress), LinkStart(), DirStart());
  }
  std::vector<std::string> SortedLog() {
    std::vector<std::string> lines = LogLines();
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::string D(const std::string& relative) const { return test::Below(m_Dst, relative).string(); }
};

TEST_F(CloneFilesTest, GroupOfThreeBecomesThreeNamesOfTheSourceFile) {
  MakeTree();
  WalkAndPrepare(kOpSmartClone);
  fs::create_directories(m_Dst / "sub");
  ASSERT_EQ(Clone(), 0u);
  for (const char* name : {"a", "sub/b", "sub/c"}) EXPECT_EQ(Inode(m_Dst / name), Inode(m_Src / "a")) << name;
  EXPECT_EQ(Inode(m_Dst / "d"), Inode(m_Src / "d"));
  EXPECT_EQ(SortedLog(), (std::vector<std::string>{"+h " + D("a"), "+h " + D("d"), "+h " + D("sub/b"),
                                                   "+h " + D("sub/c")}));
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinked), 4u);
  EXPECT_EQ(m_Stats.Get(Counter::BytesLinked), 3 * 7u + 9u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
}

TEST_F(CloneFilesTest, SecondRunFindsEveryLinkPresent) {
  MakeTree();
  WalkAndPrepare(kOpSmartClone);
  MakeDestinationFolders();
  ASSERT_EQ(Clone(), 0u);
  ClearLog();
  CopyStatistics again;
  ASSERT_EQ(CloneFiles(m_C, ContextOf(m_C, again, m_Failures), LinkStart(), DirStart()), 0u);
  EXPECT_EQ(SortedLog(), (std::vector<std::string>{"=h " + D("a"), "=h " + D("d"), "=h " + D("sub/b"),
                                                   "=h " + D("sub/c")}));
  EXPECT_EQ(again.Get(Counter::FilesLinkPresent), 4u);
  EXPECT_EQ(again.Get(Counter::BytesLinkPresent), 30u);
  EXPECT_EQ(again.Get(Counter::FilesLinked), 0u);
  EXPECT_EQ(test::Links(m_Src / "a"), 6u);  // three source names, three clones, nothing more
}

TEST_F(CloneFilesTest, MissingDestinationRootIsMadeWithItsParents) {
  test::WriteBytes(m_Src / "f", "x");
  m_Dst = m_Temp / "deep" / "er" / "dst";
  WalkAndPrepare({{m_Src, m_Dst}}, kOpSmartClone);
  ASSERT_EQ(Clone(), 0u);
  EXPECT_EQ(Inode(m_Dst / "f"), Inode(m_Src / "f"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+d " + m_Dst.string(), "+h " + (m_Dst / "f").string()}));
  EXPECT_EQ(m_Stats.Get(Counter::FoldersCreated), 1u);
}

TEST_F(CloneFilesTest, RootThatCannotBeMadeFailsEachFileBelowIt) {
  test::WriteBytes(m_Src / "f", "x");
  test::WriteBytes(m_Src / "g", "y");
  test::WriteBytes(m_Temp / "plain", "a file where a folder should be");
  m_Dst = m_Temp / "plain" / "dst";
  WalkAndPrepare({{m_Src, m_Dst}}, kOpSmartClone);
  ASSERT_EQ(Clone(), 0u);
  EXPECT_EQ(m_Stats.Get(Counter::FoldersCreateFailed), 1u);
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinkFailed), 2u);
  // The root counted as failed has its own failure line, then each file.
  ASSERT_EQ(m_Failures.size(), 3u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailCreateDirectory);
  EXPECT_EQ(U8(m_Failures[0].m_Path), m_Dst.string());
  for (const PathNameStatus& f : m_Failures) {
    if (&f != &m_Failures[0]) {
      EXPECT_EQ(f.m_Kind, kFailCloneHardlink);
    }
    EXPECT_NE(f.m_Error, 0u);
    EXPECT_NE(f.m_Error, kErrAlreadyExists);
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(CloneFilesTest, SymbolicLinkCloneAimsEachNameAtItsSourceFile) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  MakeTree();
  test::AddJobFlags(m_C, kFlagSymlinkToSource);
  WalkAndPrepare(kOpSmartClone);
  MakeDestinationFolders();
  ASSERT_EQ(Clone(), 0u);
  for (const char* name : {"a", "sub/b", "sub/c", "d"}) {
    EXPECT_TRUE(test::IsSymlink(m_Dst / name)) << name;
    EXPECT_EQ(Inode(m_Dst / name), Inode(m_Src / name)) << name;  // stat -L
  }
  EXPECT_EQ(test::Readlink(m_Dst / "sub" / "b"), test::Below(m_Src, "sub/b").string());
  EXPECT_EQ(SortedLog(), (std::vector<std::string>{"+s " + D("a"), "+s " + D("d"), "+s " + D("sub/b"),
                                                   "+s " + D("sub/c")}));
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinked), 4u);

  ClearLog();
  CopyStatistics again;
  ASSERT_EQ(CloneFiles(m_C, ContextOf(m_C, again, m_Failures), LinkStart(), DirStart()), 0u);
  EXPECT_EQ(SortedLog(), (std::vector<std::string>{"=s " + D("a"), "=s " + D("d"), "=s " + D("sub/b"),
                                                   "=s " + D("sub/c")}));
  EXPECT_EQ(again.Get(LinkCounter(LinkBlock::Symlink, LinkSlot::Present)), 4u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
}

TEST_F(CloneFilesTest, RelativeSymbolicLinkCloneWithBit2) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  test::WriteBytes(m_Src / "f", "x");
  test::AddJobFlags(m_C, kFlagSymlinkToSource | kFlagRelativeSymlinks);
  WalkAndPrepare(kOpSmartClone);
  ASSERT_EQ(Clone(), 0u);
  EXPECT_EQ(test::Readlink(m_Dst / "f"), fs::path("../src/f").make_preferred().string());
  EXPECT_EQ(Inode(m_Dst / "f"), Inode(m_Src / "f"));
}

// A file that cannot take as many more links as its group has names (the
// limit lowered here to 9, the source having 5 links and a group of 5) is
// copied once; the other four names become links of the copy.
TEST_F(CloneFilesTest, FileNearTheLinkLimitIsCopiedOnceAndTheRestLinkedToTheCopy) {
  test::WriteBytes(m_Src / "n0", "near the limit");
  for (int i = 1; i < 5; ++i) ASSERT_FALSE(test::MakeHardLink(m_Src / "n0", m_Src / ("n" + std::to_string(i))));
  test::AddJobFlags(m_C, kFlagFindFirstFileWalk);  // the walk then records each file's link count
  WalkAndPrepare(kOpSmartClone);
  ASSERT_EQ(DirStart() - LinkStart(), 5);
  ASSERT_EQ((*LinkStart())->LinkCount(), 5u);
  (*LinkStart())->m_GroupSize = 5;  // as the worker's group check writes it
  m_C.m_MaxLinks = 9;
  const std::string first = D(U8((*LinkStart())->m_Path.View().substr((*LinkStart())->m_RootLength + 1)));
  ASSERT_EQ(Clone(), 0u);
  const test::FileId copy = Inode(first);
  EXPECT_NE(copy, Inode(m_Src / "n0"));
  EXPECT_EQ(test::ReadBytes(first), "near the limit");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Inode(m_Dst / ("n" + std::to_string(i))), copy) << i;
  EXPECT_EQ(test::Links(m_Src / "n0"), 5u);
  std::vector<std::string> expected{"+d " + m_Dst.string(), "+f " + first};
  for (int i = 0; i < 5; ++i)
    if (D("n" + std::to_string(i)) != first) expected.push_back("+h " + D("n" + std::to_string(i)));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SortedLog(), expected);
  EXPECT_EQ(m_Stats.Get(Counter::FilesCopied), 1u);
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinked), 4u);

  // Again: the copy is unchanged and its names are present.
  ClearLog();
  CopyStatistics again;
  ASSERT_EQ(CloneFiles(m_C, ContextOf(m_C, again, m_Failures), LinkStart(), DirStart()), 0u);
  EXPECT_EQ(again.Get(Counter::FilesUnchanged), 1u);
  EXPECT_EQ(again.Get(Counter::FilesLinkPresent), 4u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
}

// The same group, its first name gone before the copy: the copy that fails
// is counted and has its failure line; the names that would be linked to it
// fail too, each with its own.
TEST_F(CloneFilesTest, FailedCopyNearTheLinkLimitHasItsFailureLine) {
  test::WriteBytes(m_Src / "n0", "near the limit");
  for (int i = 1; i < 5; ++i) ASSERT_FALSE(test::MakeHardLink(m_Src / "n0", m_Src / ("n" + std::to_string(i))));
  test::AddJobFlags(m_C, kFlagFindFirstFileWalk);
  WalkAndPrepare(kOpSmartClone);
  (*LinkStart())->m_GroupSize = 5;
  m_C.m_MaxLinks = 9;
  const fs::path first(U8((*LinkStart())->m_Path.View()));
  // The failure line shows the path as the log does, without a long-path prefix.
  const std::string shownFirst = U8(WithoutLongPathPrefix((*LinkStart())->m_Path.View()));
  fs::remove(first);
  ASSERT_EQ(Clone(), 0u);
  EXPECT_EQ(m_Stats.Get(Counter::FilesFailed), 1u);
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinkFailed), 4u);
  ASSERT_EQ(m_Failures.size(), 5u) << FailureText();
  EXPECT_EQ(m_Failures[0].m_Kind, kFailCopyFile);
  EXPECT_EQ(U8(m_Failures[0].m_Path), shownFirst);
  EXPECT_EQ(m_Failures[0].m_Error, kErrFileNotFound);
  for (std::size_t i = 1; i < m_Failures.size(); ++i) EXPECT_EQ(m_Failures[i].m_Kind, kFailCloneHardlink) << i;
}

TEST_F(CloneFilesTest, CancelFinishesTheRangeAndThenSaysSo) {
  MakeTree();
  WalkAndPrepare(kOpSmartClone);
  MakeDestinationFolders();
  ProgressChannel channel;
  channel.Cancel();
  EXPECT_EQ(Clone(&channel), kErrRequestAborted);
  for (const char* name : {"a", "sub/b", "sub/c", "d"}) EXPECT_EQ(Inode(m_Dst / name), Inode(m_Src / name));
  EXPECT_EQ(channel.m_PointsDone.load(), 4 * 105u);
  EXPECT_EQ(channel.m_BytesDone.load(), 4u);
  EXPECT_EQ(channel.m_ItemsDone.load(), 4u);
}

}  // namespace
}  // namespace tnv
