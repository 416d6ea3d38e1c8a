// Mounts that DEST holds, run through tnv mirror as root runs it: the mirror
// never removes across one nor clears one out of the way of a source file,
// whether SOURCE has nothing there or a file, and never writes into one that
// stands where SOURCE has a folder; the mount stays with what it holds, the
// run fails and names it. Checked with the kernel's mount table
// and content compares; every mount is undone when the test ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

#ifdef TNV_EXE_tnv

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

// Where in DEST a mount lies and what SOURCE has of that name.
struct DestMountCase {
  const char* m_Name;
  const char* m_Mount;       // below dst
  const char* m_SourceFile;  // below src, a file of the mount's name; empty for none
};

const DestMountCase kCases[] = {
    {"NothingAtTheSource", "extra", ""},
    {"BelowAnExtraFolder", "old/inner", ""},
    {"AFileAtTheSource", "taken", "taken"},
};

class TnvMirrorDestMountsTest : public TnvFixture, public testing::WithParamInterface<DestMountCase> {
 protected:
  MountCleanup m_Cleanup{m_Temp.Path()};
};

TEST_P(TnvMirrorDestMountsTest, TheMountStaysWithItsFilesAndTheRunFails) {
  const DestMountCase& c = GetParam();
  MakeFile(P("src/a.txt"), "alpha\n");
  if (*c.m_SourceFile != '\0') MakeFile(P(std::string("src/") + c.m_SourceFile), "from the source\n");
  MakeFile(P("dst/stale.txt"), "stale\n");
  const fs::path mount = P(std::string("dst/") + c.m_Mount);
  std::string why;
  if (!MountTmpfs(mount, why)) GTEST_SKIP() << why;
  MakeFile(mount / "kept.txt", "kept\n");
  MakeFile(mount / "deep/d.txt", "deep\n");

  const RunResult r = Tnv({"mirror", "--quiet", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find(mount.string() + ":"), std::string::npos) << r.m_Stderr;

  const std::vector<std::string> mounts = MountPointsBelow(P("dst"));
  EXPECT_NE(std::find(mounts.begin(), mounts.end(), mount.string()), mounts.end()) << "still mounted";
  EXPECT_EQ(ReadBytes(mount / "kept.txt"), "kept\n");
  EXPECT_EQ(ReadBytes(mount / "deep/d.txt"), "deep\n");
  // Everything else is mirrored all the same.
  EXPECT_EQ(ReadBytes(P("dst/a.txt")), "alpha\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(P("dst/stale.txt"))));
}

INSTANTIATE_TEST_SUITE_P(Places, TnvMirrorDestMountsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DestMountCase>& c) { return std::string(c.param.m_Name); });

// SOURCE has a folder where DEST holds a mount (the mount's place below dst):
// the mirror leaves the mount alone as `rsync -x` on the receiving side does,
// writing nothing into it, neither over a file of the same name nor beside it.
class TnvMirrorIntoDestMountTest : public TnvFixture, public testing::WithParamInterface<const char*> {
 protected:
  MountCleanup m_Cleanup{m_Temp.Path()};
};

TEST_P(TnvMirrorIntoDestMountTest, NothingIsWrittenIntoTheMount) {
  const std::string folder = std::string("src/") + GetParam();
  MakeFile(P("src/a.txt"), "alpha\n");
  MakeFile(P(folder + "/kept.txt"), "from the source\n");
  MakeFile(P(folder + "/new.txt"), "new\n");
  MakeFile(P(folder + "/deep/d.txt"), "deep, from the source\n");
  const fs::path mount = P(std::string("dst/") + GetParam());
  std::string why;
  if (!MountTmpfs(mount, why)) GTEST_SKIP() << why;
  MakeFile(mount / "kept.txt", "kept\n");
  MakeFile(mount / "deep/d.txt", "deep\n");

  const RunResult r = Tnv({"mirror", "--quiet", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find(mount.string()), std::string::npos) << r.m_Stderr;

  const std::vector<std::string> mounts = MountPointsBelow(P("dst"));
  EXPECT_NE(std::find(mounts.begin(), mounts.end(), mount.string()), mounts.end()) << "still mounted";
  EXPECT_EQ(ReadBytes(mount / "kept.txt"), "kept\n");
  EXPECT_EQ(ReadBytes(mount / "deep/d.txt"), "deep\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(mount / "new.txt"))) << "nothing made in the mount";
  EXPECT_EQ(ReadBytes(P("dst/a.txt")), "alpha\n");
}

INSTANTIATE_TEST_SUITE_P(Places, TnvMirrorIntoDestMountTest, testing::Values("plain", "outer/inner"),
                         [](const testing::TestParamInfo<const char*>& c) {
                           return std::string(c.param) == "plain" ? std::string("BelowTheRoot")
                                                                  : std::string("BelowAFolder");
                         });

}  // namespace
}  // namespace tnv::test

#endif
