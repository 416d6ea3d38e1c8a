// The container operations on real trees: the check of the hard-link groups
// and the copy of every file alone when a volume's indexes cannot be
// trusted, duplicate merging on the fly, the skipped files of bit 0x800,
// cancel as 1235, and the worker threads' result in the channel.
#include "engine/run/tree_operations.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/run/worker_threads.h"
#include "tests/engine/tree_operation_fixture.h"
#include "tests/support/job_words.h"

namespace tnv::test {
namespace {

class TreeOperations : public TreeOperationTest {
 protected:
  // The three files differ in size (1, 2 and 3 bytes), so once they claim one index their sizes
  // contradict it. The link exists only where SymlinksWork, and a test that looks at it needs the
  // same guard.
  void MakeFiles() {
    WriteBytes(m_Src / "one.txt", "1");
    WriteBytes(m_Src / "two.txt", "22");
    fs::create_directories(m_Src / "sub");
    WriteBytes(m_Src / "sub" / "three.txt", "333");
    if (SymlinksWork()) Symlink("one.txt", m_Src / "link");
  }
  // Every file of the prepared container made to claim one index, as a
  // share that reports the same index for all its files does.
  void OneIndexForAll() {
    // Runs after WalkAndPrepare, since the bounds come from the prepared container and the value 7
    // replaces the indexes the walk stored.
    for (auto it = LinkStart(); it != DirStart(); ++it) (*it)->m_FileIndex = 7;
  }
  // A set drops repeats, so its size counts separate files: three names, two of them hard links to
  // one inode, would give 2.
  std::set<FileId> DestinationInodes(const std::vector<std::string>& names) {
    std::set<FileId> inodes;
    for (const std::string& name : names) inodes.insert(Inode(m_Dst / name));
    return inodes;
  }
};

TEST_F(TreeOperations, RepeatedIndexesOfDifferentSizesCopyEveryFileAloneAndSayWhereOnce) {
  MakeFiles();
  WalkAndPrepare(kOpSmartCopy);
  OneIndexForAll();
  ASSERT_EQ(SmartCopy(m_C, ContextOf(m_C, m_Stats, m_Failures)), 0u);
  EXPECT_EQ(DestinationInodes({"one.txt", "two.txt", "sub/three.txt"}).size(), 3u);
  EXPECT_EQ(ReadBytes(m_Dst / "sub" / "three.txt"), "333");
  ASSERT_EQ(m_Failures.size(), 1u) << FailureText();
  EXPECT_EQ(m_Failures[0].m_Kind, kFailHardlink);
  EXPECT_EQ(m_Failures[0].m_Error, 1413u);
  EXPECT_EQ(U8(m_Failures[0].m_Path), m_Src.root_path().string()) << "the volume's root";
  // The symbolic link, where MakeFiles made one, does not count as a copied file.
  EXPECT_EQ(m_Stats.Get(Counter::FilesCopied), 3u);
}

TEST_F(TreeOperations, WithDuplicateMergingTheUntrustedIndexesAreNotReportedAndEqualFilesBecomeOne) {
  MakeFiles();
  // Equal to two.txt in size and bytes; one.txt and three.txt match no other file, so this is the
  // one pair that can merge.
  WriteBytes(m_Src / "copy-of-two.txt", "22");
  WalkAndPrepare(kOpSmartCopy);
  OneIndexForAll();
  // Added after the walk and Prepare, so only the copy itself runs with merging on.
  AddJobFlags(m_C, 0, kFlags2MergeDuplicates);
  ASSERT_EQ(SmartCopy(m_C, ContextOf(m_C, m_Stats, m_Failures)), 0u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
  EXPECT_EQ(Inode(m_Dst / "two.txt"), Inode(m_Dst / "copy-of-two.txt")) << "merged into one group";
  EXPECT_NE(Inode(m_Dst / "one.txt"), Inode(m_Dst / "two.txt"));
  EXPECT_EQ(ReadBytes(m_Dst / "copy-of-two.txt"), "22");
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "'Entering on the fly duplicate merge. This may take a while...");
}

TEST_F(TreeOperations, SkippingFilesStillMakesDirectoriesAndLinks) {
  MakeFiles();
  WalkAndPrepare(kOpSmartCopy);
  AddJobFlags(m_C, kFlagSkipFiles);
  ASSERT_EQ(SmartCopy(m_C, ContextOf(m_C, m_Stats, m_Failures)), 0u);
  EXPECT_TRUE(LeadsToDirectory(m_Dst / "sub"));
  if (SymlinksWork()) {
    EXPECT_TRUE(IsSymlink(m_Dst / "link"));
  }
  EXPECT_FALSE(Exists(m_Dst / "one.txt"));
  EXPECT_FALSE(Exists(m_Dst / "sub" / "three.txt"));
}

TEST_F(TreeOperations, ACancelledCopyStopsInTheDirectoryStepWith1235) {
  MakeFiles();
  WalkAndPrepare(kOpSmartCopy);
  ProgressChannel channel;
  // Cancelled before the copy starts, so the outcome does not depend on timing.
  channel.Cancel();
  EXPECT_EQ(SmartCopy(m_C, ContextOf(m_C, m_Stats, m_Failures, &channel)), kErrRequestAborted);
  EXPECT_FALSE(Exists(m_Dst / "one.txt"));
  EXPECT_FALSE(Exists(m_Dst / "link"));
}

TEST_F(TreeOperations, TheWorkerThreadLeavesItsResultInTheChannel) {
  MakeFiles();
  WalkAndPrepare(kOpSmartClone);
  ProgressChannel cancelled;
  cancelled.Cancel();
  ASSERT_EQ(StartOperationThread(kOpSmartClone, m_C, m_Stats, m_Failures, cancelled), 0u);
  WaitEnded(cancelled);
  EXPECT_EQ(cancelled.m_Result.load(), kErrRequestAborted);

  // The second run takes the same container and statistics, so a cancelled run must leave the
  // container usable.
  ProgressChannel running;
  ASSERT_EQ(StartOperationThread(kOpSmartClone, m_C, m_Stats, m_Failures, running), 0u);
  while (!WaitThread(running, 250)) {
  }
  WaitEnded(running);
  EXPECT_EQ(running.m_Result.load(), 0u);
  // Equal inodes show that the clone made a hard link, which works here because source and
  // destination lie in one temporary folder.
  EXPECT_EQ(Inode(m_Dst / "sub" / "three.txt"), Inode(m_Src / "sub" / "three.txt"));
  // The start call itself returns the error for an unknown kind, so there is no result to wait
  // for.
  EXPECT_EQ(StartOperationThread(static_cast<OperationKind>(99), m_C, m_Stats, m_Failures, running), kErrInvalidParameter);
}

}  // namespace
}  // namespace tnv::test
