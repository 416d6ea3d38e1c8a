/*
 * Checks how a path is tied to the file system it lies on. The mount table tests run on a fixed
 * text and follow the steps for a network path: parse the table, find the mount by device and
 * path, take the rest below the mount point, and join it to the exported folder. The other tests
 * ask the running system, so they compare results with lstat or with each other where no fixed
 * value can be known, and skip where a mount is not permitted.
 */
#include "platform/volume_info.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/posix/mount_table.h"
#include "platform/text.h"
#include "tests/support/case_name.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

// Lines in the form of /proc/self/mountinfo: mount id, parent id, device, root within the file
// system, mount point, options, optional fields up to the lone dash, then type, source and super
// options. Two mounts share device 0:50 with different roots, and the last line cannot be parsed,
// so seven lines give six entries.
const char* const kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:45 / /mnt/with\\040space rw - tmpfs tmpfs rw\n"
    "31 22 0:50 / /mnt/nfs rw,relatime shared:9 master:2 - nfs4 fileserver:/export/home rw,vers=4.2\n"
    "32 22 0:50 /projects /mnt/proj rw - nfs4 fileserver:/export/home rw\n"
    "33 22 0:51 / /mnt/win rw - cifs //winsrv/share rw\n"
    "34 22 0:52 / /mnt/root rw - nfs [fe80::1]:/ rw\n"
    "garbage line\n";

TEST(MountTable, ParsesTypeSourceAndEscapes) {
  const std::vector<MountEntry> mounts = ParseMountTable(kMountInfo);
  ASSERT_EQ(mounts.size(), 6u);
  EXPECT_EQ(mounts[0].m_Type, "ext4");
  EXPECT_EQ(mounts[0].m_Major, 8u);
  EXPECT_EQ(mounts[0].m_MountId, 22u);
  EXPECT_EQ(mounts[1].m_MountPoint, "/mnt/with space");
  EXPECT_EQ(mounts[2].m_Type, "nfs4");  // optional fields before the separator are skipped
  EXPECT_EQ(mounts[2].m_Source, "fileserver:/export/home");
  EXPECT_EQ(mounts[3].m_Root, "/projects");
}

TEST(MountTable, FindsTheLongestMountOfTheDevice) {
  const std::vector<MountEntry> mounts = ParseMountTable(kMountInfo);
  // Device 0:50 is mounted at /mnt/nfs and /mnt/proj; only the second contains this path.
  const MountEntry* found = FindMount(mounts, 0, 50, "/mnt/proj/a/b");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_MountPoint, "/mnt/proj");
  EXPECT_EQ(FindMount(mounts, 0, 50, "/mnt/nfsx/a"), nullptr);  // component-wise only
  // The device decides too: by path alone /mnt/nfs would match, but only / is on 8:1.
  EXPECT_EQ(FindMount(mounts, 8, 1, "/mnt/nfs/a")->m_MountPoint, "/");
}

struct ServerCase {
  const char* m_Path;
  std::uint32_t m_Minor;
  const char* m_Server;  // null: not resolvable
};

class NfsServer : public ::testing::TestWithParam<ServerCase> {};

// For /mnt/proj/x the rest is x, the source exports /export/home and the mount shows its
// /projects, which gives /export/home/projects/x. In [fe80::1]:/ the colons inside the brackets
// belong to the host, and the root export must not yield a double slash. The cifs and tmpfs rows
// have no NFS server path.
INSTANTIATE_TEST_SUITE_P(FromTheMountTable, NfsServer,
                         ::testing::Values(ServerCase{"/mnt/nfs/u/docs", 50, "/export/home/u/docs"},
                                           ServerCase{"/mnt/nfs", 50, "/export/home"},
                                           ServerCase{"/mnt/proj/x", 50, "/export/home/projects/x"},
                                           ServerCase{"/mnt/root/a", 52, "/a"},
                                           ServerCase{"/mnt/win/a", 51, nullptr},
                                           ServerCase{"/mnt/with space/a", 45, nullptr}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Path, "minor", row.param.m_Minor); });

TEST_P(NfsServer, ExportPathAndTheRestBelowTheMount) {
  const std::vector<MountEntry> mounts = ParseMountTable(kMountInfo);
  const MountEntry* mount = FindMount(mounts, 0, GetParam().m_Minor, GetParam().m_Path);
  ASSERT_NE(mount, nullptr);
  std::string rest, server;
  // The cases with no server path still have to find their mount and rest; only the last step may
  // refuse.
  ASSERT_TRUE(RelativeToMountPoint(GetParam().m_Path, mount->m_MountPoint, rest));
  const bool resolved = NfsServerPath(*mount, rest, server);
  if (GetParam().m_Server == nullptr) {
    EXPECT_FALSE(resolved);
  } else {
    ASSERT_TRUE(resolved);
    EXPECT_EQ(server, GetParam().m_Server);
  }
}

TEST(VolumeInfo, RootOfAFolderIsTheTopOfItsFileSystem) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "a" / "b");
  std::u16string root;
  ASSERT_EQ(VolumeRootOf(U16((dir.Path() / "a" / "b").string()), root), 0u);
  // Independent check: the root has the folder's device, its parent does not
  // (or the root is "/").
  struct stat folder {}, top {}, above {};
  ASSERT_EQ(::lstat((dir.Path() / "a" / "b").c_str(), &folder), 0);
  ASSERT_EQ(::lstat(U8(root).c_str(), &top), 0);
  EXPECT_EQ(top.st_dev, folder.st_dev);
  // The parent of / is / itself, so the comparison would fail there.
  if (root != u"/") {
    ASSERT_EQ(::lstat(std::filesystem::path(U8(root)).parent_path().c_str(), &above), 0);
    EXPECT_NE(above.st_dev, folder.st_dev);
  }
  // A path that does not exist lies where its nearest ancestor lies.
  std::u16string missingRoot;
  ASSERT_EQ(VolumeRootOf(U16((dir.Path() / "a" / "nope" / "deeper").string()), missingRoot), 0u);
  EXPECT_EQ(missingRoot, root);
  EXPECT_NE(VolumeRootOf(u"relative/path", missingRoot), 0u);
}

TEST(VolumeInfo, QueryGivesAStableSerialAndAName) {
  test::TempDir dir;
  std::u16string root;
  ASSERT_EQ(VolumeRootOf(U16(dir.Str()), root), 0u);
  VolumeInfo first, second;
  ASSERT_EQ(QueryVolume(root, first), 0u);
  ASSERT_EQ(QueryVolume(root, second), 0u);
  EXPECT_EQ(first.m_Serial, second.m_Serial);
  EXPECT_NE(first.m_Serial, 0xFFFFFFFFu);
  EXPECT_FALSE(first.m_FileSystemName.empty()) << "unknown file system at " << U8(root);
  VolumeInfo proc;
  // Checked only where /proc can be queried; its file ids must not be taken as proof that two
  // names are one file.
  if (QueryVolume(u"/proc", proc) == 0) {
    EXPECT_FALSE(proc.m_FileIdsAreIdentities);
    EXPECT_NE(proc.m_Serial, first.m_Serial);
  }
}

// File systems mounted here, by whether their inode numbers serve as
// identities (stable, with hard links): ramfs and tmpfs keep them for as long
// as they are mounted.
struct MountedKind {
  const char* m_Type;
  bool m_Identities;
};
class VolumeInfoOfMount : public ::testing::TestWithParam<MountedKind> {};
INSTANTIATE_TEST_SUITE_P(MemoryFileSystems, VolumeInfoOfMount,
                         ::testing::Values(MountedKind{"ramfs", true}, MountedKind{"tmpfs", true}),
                         [](const ::testing::TestParamInfo<MountedKind>& param) { return std::string(param.param.m_Type); });

TEST_P(VolumeInfoOfMount, CountsAsAnIdentityFileSystemOrNot) {
  test::TempDir dir;
  // Declared after dir, so it is destroyed before the temporary folder is.
  test::MountCleanup unmount(dir.Path());
  const std::filesystem::path at = dir / "mnt";
  std::filesystem::create_directories(at);
  // Mounting needs privileges that an ordinary test run lacks.
  if (::mount("tnvtest", at.c_str(), GetParam().m_Type, 0, nullptr) != 0)
    GTEST_SKIP() << "cannot mount " << GetParam().m_Type << " here (" << std::strerror(errno) << ")";
  VolumeInfo info;
  ASSERT_EQ(QueryVolume(U16(at.string()), info), 0u);
  EXPECT_EQ(U8(info.m_FileSystemName), GetParam().m_Type);
  EXPECT_EQ(info.m_FileIdsAreIdentities, GetParam().m_Identities);
}

TEST(VolumeInfo, LocalFolderHasNoServerPath) {
  test::TempDir dir;
  std::u16string server;
  EXPECT_EQ(NetworkServerPath(U16(dir.Str()), server), kErrNotSupported);
}

}  // namespace
}  // namespace tnv::platform
