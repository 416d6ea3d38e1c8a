/*
 * Checks the bytes WriteHolderList puts into a list file and the path HolderListPath builds for
 * it. The writing tests pass a path of their own. The path tests steer the temporary folder
 * through TMPDIR and are built only outside Windows.
 */
#include "holderscan/holder_list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::holderscan {
namespace {

namespace fs = std::filesystem;

TEST(HolderListFile, LinesAreUtf16LeWithoutBomEachEndedByLf) {
  test::TempDir dir;
  const fs::path file = dir / "out.txt";
  // Lines come out in code unit order, E (0x45) before M (0x4D) before e (0x65), and names that
  // differ only in case both stay.
  ASSERT_EQ(WriteHolderList(U16(file.string()), HolderSet{u"explorer.exe", u"Explorer.EXE", u"M\u00FCller.exe"}), 0u);
  EXPECT_EQ(test::ReadBytes(file), test::Utf16LeBytes("Explorer.EXE\nM\xC3\xBCller.exe\nexplorer.exe\n"));
}

TEST(HolderListFile, EmptySetReplacesAnOldListWithAnEmptyFile) {
  test::TempDir dir;
  const fs::path file = dir / "out.txt";
  test::WriteBytes(file, test::Utf16LeBytes("stale.exe\nolder.exe\n"));
  ASSERT_EQ(WriteHolderList(U16(file.string()), {}), 0u);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

#ifndef _WIN32
TEST(HolderListFile, PathIsTheTemporaryFolderWithTheFileName) {
  test::TempDir dir;
  test::ScopedEnvironmentVariable tmp("TMPDIR", dir.Str());
  std::u16string path;
  ASSERT_EQ(HolderListPath(path), 0u);
  EXPECT_EQ(U8(path), dir.Str() + "/TnvInstallerCollidingProcesses.txt");
}

// A temporary folder whose list path comes out exactly `units` long.
fs::path FolderForPathLength(const test::TempDir& dir, std::size_t units) {
  const std::size_t tail = 1 + kHolderListFileName.size();  // separator and file name
  // With a 20-character dir and a 34-character file name, 260 gives 260 - 35 - 20 - 1 = 204
  // letters. The subtraction is unsigned, so a dir too long for `units` would wrap it.
  const fs::path folder = dir / std::string(units - tail - dir.Str().size() - 1, 'd');
  fs::create_directories(folder);
  return folder;
}

TEST(HolderListFile, PathOfUpTo260UnitsIsUsedALongerOneIsRefused) {
  test::TempDir dir;
  std::u16string path;
  {
    test::ScopedEnvironmentVariable tmp("TMPDIR", FolderForPathLength(dir, 260).string());
    ASSERT_EQ(HolderListPath(path), 0u);
    EXPECT_EQ(path.size(), 260u);
  }
  {
    test::ScopedEnvironmentVariable tmp("TMPDIR", FolderForPathLength(dir, 261).string());
    // Emptied first, so the last check shows that the refused call left no path behind.
    path.clear();
    EXPECT_EQ(HolderListPath(path), kErrFilenameExcedRange);
    EXPECT_TRUE(path.empty());
  }
}

#endif  // !_WIN32

}  // namespace
}  // namespace tnv::holderscan
