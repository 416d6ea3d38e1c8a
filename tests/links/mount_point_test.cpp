// Volume mount points: bind mounts of a volume's root, their names, and
// their removal. Runs where this process may mount; every mount the test or
// the code under test makes is undone when the test ends, also on failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "links/junction.h"
#include "links/link_target.h"
#include "platform/text.h"
#include "tests/links/link_test_helpers.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

using test::P;

// Tries creating, reading and deleting volume mount points on real mounts. The fixture mounts a
// tmpfs as the volume, puts a marker file and a small tree on it, and leaves an empty directory
// beside it to mount on. The tests then compare the returned code with what the system shows: the
// list of mount points, searched by IsMountPoint, and the marker as seen through the new mount.
// Where mounting is not possible, SetUp skips the test with the reason.
bool IsMountPoint(const fs::path& path) {
  const auto mounts = test::MountPointsBelow(path);
  return std::find(mounts.begin(), mounts.end(), path.string()) != mounts.end();
}

class MountPointTest : public ::testing::Test {
 protected:
  // The tmpfs must be mounted before the files are written: anything put into the directory
  // earlier would be hidden beneath the mount.
  void SetUp() override {
    std::string why;
    if (!test::MountTmpfs(m_Volume, why)) GTEST_SKIP() << why;
    fs::create_directories(m_Volume / "sub" / "deeper");
    test::WriteBytes(m_Volume / "marker", "volume");
    fs::create_directory(m_Mount);
  }
  test::TempDir m_Dir;
  // Members are destroyed in reverse order, so this guard goes before m_Dir, while the directory
  // it watches still exists.
  test::MountCleanup m_Cleanup{m_Dir.Path()};
  fs::path m_Volume = m_Dir / "volume";
  fs::path m_Mount = m_Dir / "m";
};

TEST_F(MountPointTest, MountsTheRootOfTheVolumeAPathLiesOn) {
  // The source lies two levels below the root, but the marker stands in the root itself, so
  // finding it under m_Mount proves that the root was mounted.
  EXPECT_EQ(CreateMountPoint(P(m_Volume / "sub" / "deeper"), P(m_Mount)), kErrSuccess);
  EXPECT_TRUE(IsMountPoint(m_Mount));
  EXPECT_EQ(test::ReadBytes(m_Mount / "marker"), "volume");
}

TEST_F(MountPointTest, ReadsBackAsKindTwoWithANameThatMountsAgain) {
  ASSERT_EQ(CreateMountPoint(P(m_Volume / "sub"), P(m_Mount) + u"/"), kErrSuccess);
  std::u16string name;
  EXPECT_EQ(ReadLinkTarget(P(m_Mount), &name), LinkKind::MountPoint);
  // The name is where the volume is mounted, neither the "sub" path passed in nor m_Mount.
  EXPECT_EQ(name, P(m_Volume));
  // The volume's own root is a mount point of the same name.
  std::u16string own;
  EXPECT_EQ(ReadLinkTarget(P(m_Volume), &own), LinkKind::MountPoint);
  EXPECT_EQ(own, name);

  const fs::path again = m_Dir / "again";
  fs::create_directory(again);
  EXPECT_EQ(CreateMountPoint(name, P(again)), kErrSuccess);
  EXPECT_EQ(test::ReadBytes(again / "marker"), "volume");
}

TEST_F(MountPointTest, DeletingUnmountsAndKeepsTheDirectory) {
  ASSERT_EQ(CreateMountPoint(P(m_Volume), P(m_Mount)), kErrSuccess);
  EXPECT_EQ(DeleteMountPoint(P(m_Mount)), kErrSuccess);
  EXPECT_FALSE(IsMountPoint(m_Mount));
  EXPECT_TRUE(fs::is_directory(m_Mount));
  // The marker belongs to the volume, so it vanishes with the mount and the directory is empty
  // again.
  EXPECT_FALSE(fs::exists(m_Mount / "marker"));
  EXPECT_EQ(ReadLinkTarget(P(m_Mount), nullptr), LinkKind::None);
}

TEST_F(MountPointTest, DeletingWhatIsNoMountPointFails) {
  EXPECT_EQ(DeleteMountPoint(P(m_Mount)), kErrNotAReparsePoint);
  EXPECT_EQ(DeleteMountPoint(P(m_Dir / "missing")), kErrFileNotFound);
  // A link with the "/./" junction text that leads to a real mount point. Deleting must not follow
  // it, or the volume itself would be unmounted.
  fs::create_symlink("/./" + m_Volume.string(), m_Dir / "junction");
  EXPECT_EQ(DeleteMountPoint(P(m_Dir / "junction")), kErrNotAReparsePoint);
  EXPECT_TRUE(IsMountPoint(m_Volume));
}

TEST_F(MountPointTest, TheDirectoryMustBeAnEmptyPlainDirectory) {
  test::WriteBytes(m_Mount / "keep", "keep");
  EXPECT_EQ(CreateMountPoint(P(m_Volume), P(m_Mount)), kErrDirNotEmpty);
  EXPECT_EQ(CreateMountPoint(P(m_Volume), P(m_Dir / "missing")), kErrFileNotFound);
  EXPECT_EQ(CreateMountPoint(P(m_Volume), P(m_Mount / "keep")), kErrDirectory);
  const fs::path link = m_Dir / "link";
  fs::create_directory(m_Dir / "empty");
  fs::create_symlink(m_Dir / "empty", link);
  EXPECT_EQ(CreateMountPoint(P(m_Volume), P(link)), kErrDirectory);
  // A trailing slash makes the system follow the link to the empty directory behind it, and the
  // call must still refuse.
  EXPECT_EQ(CreateMountPoint(P(m_Volume), P(link) + u"/"), kErrDirectory);
  // Already a mount point.
  EXPECT_EQ(CreateMountPoint(P(m_Dir.Path()), P(m_Volume)), kErrDirNotEmpty);
  // The one mount left is the volume from SetUp, so no refused call has mounted anything.
  EXPECT_EQ(test::MountPointsBelow(m_Dir.Path()).size(), 1u);
  EXPECT_EQ(CreateMountPoint(P(m_Dir / "nowhere"), P(m_Dir / "empty")), kErrFileNotFound);
}

TEST_F(MountPointTest, DirectoryPathsMustFitTheMountPointBuffer) {
  // Each name stays below Linux's limit of 255 bytes, so the directory can be made; only the whole
  // path, over 240 characters, is too long.
  const fs::path deep = m_Dir / std::string(120, 'a') / std::string(120, 'b');
  fs::create_directories(deep);
  EXPECT_EQ(CreateMountPoint(P(m_Volume), P(deep)), kErrFilenameExcedRange);
  // Length is judged first: this directory is no mount point either, yet the answer is not
  // kErrNotAReparsePoint.
  EXPECT_EQ(DeleteMountPoint(P(deep)), kErrFilenameExcedRange);
}

}  // namespace
}  // namespace tnv
