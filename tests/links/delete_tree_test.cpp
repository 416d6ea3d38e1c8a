// The link-aware deletions on real trees: what is left afterwards is checked
// with lstat and the kernel's mount table, the lines as the caller is told
// them.
#include "links/delete_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "links/delete_file.h"
#include "platform/text.h"
#include "tests/support/file_facts.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

using test::Exists;

// An observer that appends every line it is told to `told` (UTF-8), and
// checks that the failure lines, and only they, are marked as failures.
DeleteObserver Collector(std::string& told) {
  return [&told](const DeleteNotice& notice) {
    const std::string line = Utf16ToUtf8(notice.m_Line);
    EXPECT_EQ(notice.m_Failure, line.rfind("Removing '", 0) != 0) << line;
    told += line;
  };
}

class DeleteTreeTest : public ::testing::Test {
 protected:
  // Runs DeleteTree on `dir` and gives the lines it told, one after another.
  std::string Delete(const fs::path& dir) {
    std::u16string path = Utf8ToUtf16(dir.string());
    const std::u16string before = path;
    std::string told;
    EXPECT_EQ(DeleteTree(path, m_Counters, Collector(told)), kDeleteTreeDone);
    EXPECT_EQ(path, before);  // the buffer is given back as it was
    return told;
  }

  test::TempDir m_Dir;
  test::MountCleanup m_Cleanup{m_Dir.Path()};
  DeleteCounters m_Counters;
};

TEST_F(DeleteTreeTest, DeletesEverythingBelowCountsItAndNeverFollowsALink) {
#ifdef _WIN32
  GTEST_SKIP() << "the tree's junction is made as Linux spells one (a link to \"/.\" and the target)";
#endif
  const fs::path tree = m_Dir / "tree";
  const fs::path outside = m_Dir / "outside";
  fs::create_directories(tree / "sub" / "deeper");
  fs::create_directories(outside);
  test::WriteBytes(tree / "one", "12345");
  test::WriteBytes(tree / "sub" / "two", "123");
  test::WriteBytes(tree / "sub" / "deeper" / "three", "1");
  test::WriteBytes(outside / "kept", "kept");
  fs::create_symlink("/." + outside.string(), tree / "junction");
  fs::create_symlink(outside, tree / "sub" / "dirlink");
  fs::create_symlink(outside / "kept", tree / "filelink");

  const std::string printed = Delete(tree);
  EXPECT_TRUE(fs::is_empty(tree));
  EXPECT_TRUE(Exists(tree));  // the directory itself stays
  EXPECT_EQ(test::ReadBytes(outside / "kept"), "kept");
  EXPECT_EQ(m_Counters.m_Bytes, 9u);
  EXPECT_EQ(m_Counters.m_Files, 4u);  // a file link is deleted as a file
  EXPECT_EQ(m_Counters.m_Directories, 2u);
  EXPECT_EQ(m_Counters.m_Junctions, 1u);
  EXPECT_EQ(m_Counters.m_Symlinks, 1u);
  EXPECT_NE(printed.find("Removing '" + (tree / "sub" / "deeper").string() + "'\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Removing '" + (tree / "sub").string() + "'\n"), std::string::npos) << printed;
}

TEST_F(DeleteTreeTest, AMountPointInsideStaysMountedAndItsFolderStays) {
  const fs::path tree = m_Dir / "tree";
  fs::create_directories(tree / "holder");
  std::string why;
  if (!test::MountTmpfs(tree / "holder" / "mounted", why)) GTEST_SKIP() << why;
  test::WriteBytes(tree / "holder" / "mounted" / "on-volume", "v");
  test::WriteBytes(tree / "holder" / "beside", "b");

  const std::string printed = Delete(tree);
  EXPECT_EQ(test::ReadBytes(tree / "holder" / "mounted" / "on-volume"), "v");
  EXPECT_EQ(test::MountPointsBelow(tree).size(), 1u);
  EXPECT_FALSE(Exists(tree / "holder" / "beside"));
  EXPECT_TRUE(Exists(tree / "holder"));  // holds the mount point, so it cannot go
  EXPECT_NE(printed.find("Could not remove '" + (tree / "holder").string() + "'\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Remove Dir Failed '" + (tree / "holder").string() + "': 00000091\n"), std::string::npos)
      << printed;
}

// The lines go to the caller alone: none reaches standard output, with an
// observer or without.
TEST_F(DeleteTreeTest, PrintsNothingItselfWithOrWithoutAnObserver) {
  for (const bool observed : {true, false}) {
    const fs::path tree = m_Dir / (observed ? "observed" : "unobserved");
    fs::create_directories(tree / "sub" / "deeper");
    test::WriteBytes(tree / "sub" / "file", "x");
    std::u16string path = Utf8ToUtf16(tree.string());
    std::string told;
    ::testing::internal::CaptureStdout();
    (void)DeleteTree(path, m_Counters, observed ? Collector(told) : DeleteObserver());
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::is_empty(tree));
    EXPECT_EQ(told.empty(), !observed) << told;
  }
}

// A directory inside the tree is swapped for a link to a folder outside it,
// again and again, while the deletion runs: the outside folder is never
// touched, whichever moment the swap hits.
TEST_F(DeleteTreeTest, ADirectorySwappedForALinkWhileDeletingNeverLeadsOutside) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  const fs::path outside = m_Dir / "outside";
  fs::create_directories(outside / "inner");
  for (int i = 0; i < 20; ++i) test::WriteBytes(outside / ("precious" + std::to_string(i)), "p");
  test::WriteBytes(outside / "inner" / "deep", "p");

  for (int round = 0; round < 150; ++round) {
    const fs::path tree = m_Dir / ("tree" + std::to_string(round));
    const fs::path victim = tree / "victim";
    fs::create_directories(victim / "inner");
    for (int i = 0; i < 20; ++i) test::WriteBytes(victim / test::Numbered("f", i), "x");
    test::WriteBytes(victim / "inner" / "deep", "x");

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const fs::path aside = tree / "aside";
      std::error_code ec;
      while (!stop.load()) {
        fs::rename(victim, aside, ec);
        fs::create_directory_symlink(outside, victim, ec);
        std::this_thread::yield();
        fs::remove(victim, ec);  // the link only: remove() never follows one
        fs::rename(aside, victim, ec);
      }
    });
    std::u16string path = Utf8ToUtf16(tree.string());
    (void)DeleteTree(path, m_Counters);
    stop.store(true);
    swapper.join();

    ASSERT_EQ(test::ReadBytes(outside / "inner" / "deep"), "p") << "round " << round;
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(Exists(outside / ("precious" + std::to_string(i)))) << "round " << round << " file " << i;
  }
}

TEST(DeleteFileTest, ForcedDeletionOfAReadOnlyNameKeepsTheOtherLinksAttributes) {
  if (test::RunningUnderWine())
    GTEST_SKIP() << "Wine has no FindFirstFileNameW: the forced deletion lists the file's other names";
  test::TempDir dir;
  const fs::path first = dir / "first";
  const fs::path second = dir / "second";
  test::WriteBytes(first, "shared");
  ASSERT_FALSE(test::MakeHardLink(first, second));
  if (test::SetDosAttributes(first, 0x1)) GTEST_SKIP() << "no user xattrs here";
  EXPECT_TRUE(DeleteFileForced(Utf8ToUtf16(first.string()), 0x1));
  EXPECT_FALSE(Exists(first));
  std::uint32_t bits = 0;
  ASSERT_FALSE(test::DosAttributes(second, bits));
  EXPECT_EQ(bits & ~0x20u, 0x1u) << "read-only kept (and the archive bit, on Windows, left as it was)";
  EXPECT_EQ(test::ReadBytes(second), "shared");
}

TEST(DeleteFileTest, RemoveDirectoryReportedTellsTheOutcome) {
  test::TempDir dir;
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "full" / "x");
  std::string told;
  EXPECT_TRUE(RemoveDirectoryReported(Utf8ToUtf16((dir / "empty").string()), Collector(told)));
  EXPECT_FALSE(RemoveDirectoryReported(Utf8ToUtf16((dir / "full").string()), Collector(told)));
  EXPECT_FALSE(RemoveDirectoryReported(Utf8ToUtf16((dir / "full").string()), {}));
  EXPECT_EQ(told,
            "Removing '" + (dir / "empty").string() + "'\nCould not remove '" + (dir / "full").string() + "'\n");
  EXPECT_TRUE(Exists(dir / "full" / "x"));
}

}  // namespace
}  // namespace tnv
