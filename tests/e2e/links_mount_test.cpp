// The mount-point commands m and n run by TnvUacHelper, checked with findmnt
// and the kernel's mount table. Runs where this process may mount; every
// mount is undone when the test ends, also on failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/helper_runner.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

#ifdef TNV_EXE_TnvUacHelper

namespace tnv {
namespace {

namespace fs = std::filesystem;

std::string MountRecord(char letter, const fs::path& path1, const std::string& path2) {
  return test::HelperRecord(letter, path1.string(), path2);
}

class LinkMountCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!test::MountTmpfs(m_Volume, why)) GTEST_SKIP() << why;
    fs::create_directories(m_Volume / "sub");
    test::WriteBytes(m_Volume / "marker", "volume");
  }

  int Run(const std::vector<std::string>& records) { return test::RunHelperOnRecords(m_Dir.Path(), records); }

  // What findmnt says is mounted at `dir` ("TARGET FSROOT"), or the mount
  // table's answer where findmnt is missing.
  static std::string MountedAt(const fs::path& dir) {
    for (const char* findmnt : {"/usr/bin/findmnt", "/bin/findmnt"}) {
      if (::access(findmnt, X_OK) != 0) continue;
      const test::RunResult run =
          test::RunProgram({findmnt, "-n", "-o", "TARGET,FSROOT", "--mountpoint", dir.string()});
      std::string out = run.m_Stdout;
      while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
      return out;
    }
    const auto mounts = test::MountPointsBelow(dir);
    return std::find(mounts.begin(), mounts.end(), dir.string()) != mounts.end() ? dir.string() + " /" : "";
  }

  test::TempDir m_Dir;
  test::MountCleanup m_Cleanup{m_Dir.Path()};
  fs::path m_Volume = m_Dir / "volume";
};

TEST_F(LinkMountCommandsTest, MountThenDeleteTheMountPoint) {
  const fs::path first = m_Dir / "m1";
  const fs::path second = m_Dir / "m2";
  fs::create_directory(first);
  fs::create_directory(second);
  // Path 2 without and with a trailing separator.
  EXPECT_EQ(Run({MountRecord('m', m_Volume / "sub", first.string()), MountRecord('m', m_Volume, second.string() + "/")}), 0);
  EXPECT_EQ(MountedAt(first).substr(0, first.string().size()), first.string());
  EXPECT_TRUE(MountedAt(first).ends_with(" /"));  // the root of the volume, not the folder named
  EXPECT_EQ(test::ReadBytes(first / "marker"), "volume");
  EXPECT_EQ(test::ReadBytes(second / "marker"), "volume");

  EXPECT_EQ(Run({MountRecord('n', first, "not used"), MountRecord('n', second, "not used")}), 0);
  EXPECT_EQ(MountedAt(first), "");
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(test::ReadBytes(m_Volume / "marker"), "volume");
}

TEST_F(LinkMountCommandsTest, DeletingAPlainDirectoryReportsTheUnmountErrorAndRemovesIt) {
  const fs::path plain = m_Dir / "plain";
  fs::create_directory(plain);
  // 4390 (not a reparse point); the exit status keeps its low 8 bits.
  EXPECT_EQ(Run({MountRecord('n', plain, "not used")}), 4390 & 0xFF);
  EXPECT_FALSE(fs::exists(plain));
}

TEST_F(LinkMountCommandsTest, MountingOnAFullDirectoryIsRefused) {
  const fs::path full = m_Dir / "full";
  fs::create_directory(full);
  test::WriteBytes(full / "keep", "keep");
  EXPECT_EQ(Run({MountRecord('m', m_Volume, full.string())}), 145);
  EXPECT_EQ(MountedAt(full), "");
  EXPECT_EQ(test::ReadBytes(full / "keep"), "keep");
}

}  // namespace
}  // namespace tnv

#endif  // TNV_EXE_TnvUacHelper
