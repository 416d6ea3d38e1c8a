// RestoreTimes on real trees: destination folders and links get their
// source's times back after things were made inside them; a move restores the
// items themselves; a mirror leaves what the destination holds unchanged; a
// cancel leaves the rest alone. Times are read with lstat, to the nanosecond.
#include "engine/copy/restore_times.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/engine/tree_operation_fixture.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::MTimeNs;
using test::SetMTimeNs;

constexpr long long kSourceTime = 1300000000LL * 1000000000LL + 123456700LL;  // 2011, with a fraction

class RestoreTimesTest : public test::TreeOperationTest {
 protected:
  // src/a/b with a file in b, a symbolic link (where the platform makes real
  // ones), each folder with its own old time (set after the contents were
  // made).
  void MakeTree() {
    fs::create_directories(m_Src / "a" / "b");
    test::WriteBytes(m_Src / "a" / "b" / "f", "x");
    if (test::SymlinksWork()) {
      test::Symlink("a/b/f", m_Src / "l");
      SetMTimeNs(m_Src / "l", kSourceTime - 300);
    }
    SetMTimeNs(m_Src / "a" / "b", kSourceTime - 200);
    SetMTimeNs(m_Src / "a", kSourceTime - 100);
    SetMTimeNs(m_Src, kSourceTime);
  }
  // The destination as a copy leaves it: folders made first, then the files
  // and links inside them, so every folder has a time of now.
  void MakeCopyWithNewTimes() {
    fs::create_directories(m_Dst / "a" / "b");
    test::WriteBytes(m_Dst / "a" / "b" / "f", "x");
    if (test::SymlinksWork()) test::Symlink("a/b/f", m_Dst / "l");
  }
  [[nodiscard]] ErrorCode RestoreAll(std::uint32_t mode, ProgressChannel* progress = nullptr) {
    ErrorCode result = RestoreTimes(m_C, Begin(), LinkStart(), progress, mode);
    if (result != kErrSuccess) return result;
    result = RestoreTimes(m_C, DirStart(), End(), progress, mode);
    if (result != kErrSuccess) return result;
    return RestoreTimes(m_C, m_C.m_Roots.begin(), m_C.m_Roots.end(), progress, mode);
  }
};

TEST_F(RestoreTimesTest, CopiedFoldersAndLinksGetTheirSourceTimes) {
  MakeTree();
  WalkAndPrepare(kOpSmartCopy);
  MakeCopyWithNewTimes();
  ASSERT_NE(MTimeNs(m_Dst / "a"), MTimeNs(m_Src / "a"));
  ASSERT_EQ(RestoreAll(kOpSmartCopy), 0u);
  // FILETIME keeps 100 ns steps; the sources' times were set on such steps.
  EXPECT_EQ(MTimeNs(m_Dst), kSourceTime);
  EXPECT_EQ(MTimeNs(m_Dst / "a"), kSourceTime - 100);
  EXPECT_EQ(MTimeNs(m_Dst / "a" / "b"), kSourceTime - 200);
  if (test::SymlinksWork()) {
    EXPECT_EQ(MTimeNs(m_Dst / "l"), kSourceTime - 300);  // the link itself
    EXPECT_TRUE(test::IsSymlink(m_Dst / "l"));
    EXPECT_NE(MTimeNs(m_Dst / "a" / "b" / "f"), kSourceTime - 300);  // what the link leads to is not touched
  }
}

TEST_F(RestoreTimesTest, MoveRestoresTheItemsThemselves) {
  MakeTree();
  WalkAndPrepare(kOpSmartMove);
  // The move itself (made by the shell) changed the times.
  test::WriteBytes(m_Src / "a" / "new", "y");
  SetMTimeNs(m_Src / "a" / "b", kSourceTime + 5000);
  ASSERT_EQ(RestoreAll(kOpSmartMove), 0u);
  EXPECT_EQ(MTimeNs(m_Src / "a"), kSourceTime - 100);
  EXPECT_EQ(MTimeNs(m_Src / "a" / "b"), kSourceTime - 200);
  if (test::SymlinksWork()) {
    EXPECT_EQ(MTimeNs(m_Src / "l"), kSourceTime - 300);
  }
  EXPECT_FALSE(test::Exists(m_Dst));  // nothing is made at the destination
}

TEST_F(RestoreTimesTest, MirrorLeavesWhatTheDestinationHoldsUnchanged) {
  MakeTree();
  WalkAndPrepare(kOpMirrorCopy);
  MakeCopyWithNewTimes();
  // The destination as its own walk saw it: a/b unchanged, a changed.
  SetMTimeNs(m_Dst / "a" / "b", kSourceTime - 200);
  SetMTimeNs(m_Dst / "a", kSourceTime + 999900);
  FileInfoContainer reference;
  WalkAndPrepare({{m_Dst, m_Src}}, kOpMirrorDelete, &reference);
  BuildPathIndex(reference);
  m_C.m_Reference = &reference;
  // Now a/b differs on disk from what the reference recorded; a mirror that
  // trusts the reference does not open it.
  SetMTimeNs(m_Dst / "a" / "b", kSourceTime + 777700);
  ASSERT_EQ(RestoreTimes(m_C, DirStart(), End(), nullptr, kOpMirrorCopy), 0u);
  EXPECT_EQ(MTimeNs(m_Dst / "a" / "b"), kSourceTime + 777700);  // held unchanged: not opened
  EXPECT_EQ(MTimeNs(m_Dst / "a"), kSourceTime - 100);           // changed: restored
}

TEST_F(RestoreTimesTest, KeptDosAttributeIsWrittenBesideTheTimes) {
  fs::create_directories(m_Src / "h");
  WalkAndPrepare(kOpSmartCopy);
  fs::create_directories(m_Dst / "h");
  for (FileInfo* e : m_C.m_Entries) e->m_Attributes |= 0x2;  // hidden, as a job may give it
  ASSERT_EQ(RestoreTimes(m_C, DirStart(), End(), nullptr, kOpSmartCopy), 0u);
  std::uint32_t bits = 0;
  const std::error_code read = test::DosAttributes(m_Dst / "h", bits);
  if (read == std::errc::not_supported) GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
  ASSERT_FALSE(read) << read.message();
  EXPECT_EQ(bits & ~0x10u, 0x2u) << "hidden kept (beside the directory bit on Windows)";
}

TEST_F(RestoreTimesTest, CancelBeforeTheFirstItemLeavesEverythingAlone) {
  MakeTree();
  WalkAndPrepare(kOpSmartCopy);
  MakeCopyWithNewTimes();
  const long long before = MTimeNs(m_Dst / "a");
  ProgressChannel channel;
  channel.Cancel();
  EXPECT_EQ(RestoreTimes(m_C, DirStart(), End(), &channel, kOpSmartCopy), kErrRequestAborted);
  EXPECT_EQ(MTimeNs(m_Dst / "a"), before);
  EXPECT_EQ(channel.m_PointsDone.load(), 50u);  // the one item that asked
}

// The user cancels while the worker stands at its report of the second item
// (a; children come first): the first (a/b) has its time back, the second
// keeps its own. The worker is held there by the channel's lock, which the
// test takes; when the worker slips past that report before the cancel lands
// (it then finishes with 0), the run is repeated, so the verdict never rests
// on timing.
TEST_F(RestoreTimesTest, CancelDuringTheWalkLeavesTheRestAlone) {
  MakeTree();
  WalkAndPrepare(kOpSmartCopy);
  MakeCopyWithNewTimes();
  constexpr long long kLaterTime = kSourceTime + 9000000000LL;
  for (int attempt = 0; attempt < 100; ++attempt) {
    SetMTimeNs(m_Dst / "a" / "b", kLaterTime);
    SetMTimeNs(m_Dst / "a", kLaterTime);
    ProgressChannel channel;
    ErrorCode result = kErrGenFailure;
    std::unique_lock<std::mutex> lock(channel.m_Lock);
    std::thread worker([&] { result = RestoreTimes(m_C, DirStart(), End(), &channel, kOpSmartCopy); });
    // Let exactly the first report through: its text fills the item slot.
    while (channel.m_PointsDone.load() < 50) std::this_thread::yield();
    while (channel.m_CurrentItem[0] == 0) {
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
    // With the lock held, the second report cannot pass until the cancel is set.
    while (channel.m_PointsDone.load() < 100) std::this_thread::yield();
    channel.Cancel();
    lock.unlock();
    worker.join();
    if (result != kErrRequestAborted) continue;  // it slipped past; try again
    EXPECT_EQ(MTimeNs(m_Dst / "a" / "b"), kSourceTime - 200);
    EXPECT_EQ(MTimeNs(m_Dst / "a"), kLaterTime);
    return;
  }
  GTEST_SKIP() << "the worker never stood at its second report when the cancel came";
}

// The roots get their source root's permission bits and last-write time from
// the content copier; a root that is missing at the destination is not made.
TEST_F(RestoreTimesTest, RootsGetTheAttributesOfTheirSourceRoots) {
  MakeTree();
  fs::permissions(m_Src, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  SetMTimeNs(m_Src, kSourceTime);
  const fs::path missingSource = m_Temp / "src2";
  fs::create_directories(missingSource);
  WalkAndPrepare({{m_Src, m_Dst}, {missingSource, m_Temp / "dst2"}}, kOpSmartCopy);
  fs::create_directories(m_Dst);
  fs::permissions(m_Dst, fs::perms::all);
  ASSERT_EQ(CopyRootAttributes(m_C, m_C.m_Roots.begin(), m_C.m_Roots.end(), nullptr, kOpSmartCopy), 0u);
#ifndef _WIN32  // permission bits are Linux's; Windows has no such bits on a folder
  EXPECT_EQ(test::QueryItem(m_Dst, test::Follow::No).m_Mode, 0750u);
#endif
  EXPECT_EQ(MTimeNs(m_Dst), kSourceTime);
  EXPECT_FALSE(test::Exists(m_Temp / "dst2"));
}

}  // namespace
}  // namespace tnv
