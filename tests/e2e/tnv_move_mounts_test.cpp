// A mount inside SOURCE when tnv moves the tree. Onto another file system the
// move copies and then removes the source: without -x the mount's content is
// carried, with -x the mount is left out of the copy exactly as `tnv copy -x`
// leaves it (logged, counted), and in neither case is it unmounted or emptied
// with the source: the move never deletes what it did not carry, and says so
// when something stays behind. On one file system the rename takes the mount
// along. Checked with the kernel's mount table (findmnt), lstat and the
// files' contents; runs where this process may mount.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

#ifdef TNV_EXE_tnv

namespace tnv {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

constexpr const char* kFindmnt = "/usr/bin/findmnt";

// Whether findmnt, reading the kernel's mount table, lists `dir` as a mount
// point.
bool MountedAt(const fs::path& dir) {
  const test::RunResult r = test::RunProgram({kFindmnt, "--noheadings", "--output", "TARGET", "--mountpoint",
                                              dir.string()});
  return r.m_ExitCode == 0 && r.m_Stdout.find(dir.string()) != std::string::npos;
}

class TnvMoveMountsTest : public test::TnvFixture {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    if (!fs::exists(kFindmnt)) GTEST_SKIP() << kFindmnt << " (util-linux) is missing";
    // SOURCE: a file, and a folder holding a tmpfs volume with a file; the
    // other file system a cross-volume move lands on is a second tmpfs.
    fs::create_directories(P("src/sub"));
    test::WriteBytes(P("src/top"), "top");
    std::string why;
    if (!test::MountTmpfs(P("src/sub/mnt"), why) || !test::MountTmpfs(P("other"), why)) GTEST_SKIP() << why;
    test::WriteBytes(P("src/sub/mnt/x"), "in the mount");
  }

  test::MountCleanup m_Cleanup{m_Temp.Path()};
};

TEST_F(TnvMoveMountsTest, LeftOutMountStaysInTheSourceAndTheMoveSaysSo) {
  const test::RunResult r = Tnv({"move", "-x", "--log", S("log.txt"), S("src"), S("other/dst")});
  EXPECT_NE(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  // Copied as `tnv copy -x` copies: everything but the mount, which the
  // report counts as left out.
  EXPECT_EQ(test::ReadBytes(P("other/dst/top")), "top");
  EXPECT_TRUE(fs::is_directory(P("other/dst/sub")));
  EXPECT_FALSE(Exists(P("other/dst/sub/mnt")));
  EXPECT_NE(r.m_Stdout.find("MountPnt:"), std::string::npos) << r.m_Stdout;
  // What was carried left the source; the mount did not, mounted and whole.
  EXPECT_FALSE(Exists(P("src/top")));
  EXPECT_TRUE(MountedAt(P("src/sub/mnt")));
  EXPECT_EQ(test::ReadBytes(P("src/sub/mnt/x")), "in the mount");
  // The output names what stayed behind and why.
  EXPECT_NE(r.m_Stderr.find("left out"), std::string::npos) << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find(S("src/sub/mnt")), std::string::npos) << r.m_Stderr;
}

TEST_F(TnvMoveMountsTest, WithoutLeaveOutTheMountsContentIsCarriedAndTheMountKept) {
  const test::RunResult r = Tnv({"move", S("src"), S("other/dst")});
  EXPECT_EQ(test::ReadBytes(P("other/dst/top")), "top") << r.m_Stdout << r.m_Stderr;
  EXPECT_EQ(test::ReadBytes(P("other/dst/sub/mnt/x")), "in the mount");
  EXPECT_FALSE(MountedAt(P("other/dst/sub/mnt")));
  // The volume behind the mount is neither emptied nor unmounted with the
  // source: removing its files is no part of moving a folder.
  EXPECT_TRUE(MountedAt(P("src/sub/mnt")));
  EXPECT_EQ(test::ReadBytes(P("src/sub/mnt/x")), "in the mount");
  EXPECT_NE(r.m_ExitCode, 0) << "the source could not go whole";
}

TEST_F(TnvMoveMountsTest, RenameOnOneFileSystemTakesTheMountAlong) {
  const test::RunResult r = Tnv({"move", S("src"), S("moved")});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  EXPECT_FALSE(Exists(P("src")));
  EXPECT_TRUE(MountedAt(P("moved/sub/mnt")));
  EXPECT_EQ(test::ReadBytes(P("moved/sub/mnt/x")), "in the mount");
  EXPECT_EQ(test::ReadBytes(P("moved/top")), "top");
}

}  // namespace
}  // namespace tnv

#endif  // TNV_EXE_tnv
