// Hard links on disk: made, already there, refused, across volumes.
#include "links/hardlink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/last_error.h"
#include "platform/text.h"
#include "tests/links/link_test_helpers.h"
#include "tests/links/mount_guard.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

struct Entry {  // the tree engine's entry, as far as hard links look at it
  std::uint64_t m_FileIndex = 0;
};

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

using test::P;

class HardlinkTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteBytes(m_Existing, "content"); }
  test::TempDir m_Dir;
  fs::path m_Existing = m_Dir / "existing.txt";
  fs::path m_New = m_Dir / "new.txt";
};

TEST_F(HardlinkTest, MakesTheLinkAndTheLinkCountRises) {
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrSuccess);
  EXPECT_EQ(StatOf(m_Existing).st_ino, StatOf(m_New).st_ino);
  EXPECT_EQ(StatOf(m_Existing).st_nlink, 2u);
}

TEST_F(HardlinkTest, AlreadyThereGives183AndChangesNothing) {
  ASSERT_EQ(::link(m_Existing.c_str(), m_New.c_str()), 0);
  platform::SetLastError(0);
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrAlreadyExists);
  EXPECT_EQ(platform::LastError(), kErrAlreadyExists);
  EXPECT_EQ(StatOf(m_Existing).st_nlink, 2u);
}

TEST_F(HardlinkTest, AnotherFileAtTheNewNameIsNeverOverwritten) {
  test::WriteBytes(m_New, "other");
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrAlreadyExists);
  EXPECT_EQ(test::ReadBytes(m_New), "other");
  EXPECT_EQ(StatOf(m_Existing).st_nlink, 1u);
}

TEST_F(HardlinkTest, MissingSourceGivesFileNotFound) {
  EXPECT_EQ(CreateHardlink(P(m_Dir / "missing"), P(m_New)), kErrFileNotFound);
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_New)));
  // With the new name present, the source's lookup fails first.
  test::WriteBytes(m_New, "other");
  EXPECT_EQ(CreateHardlink(P(m_Dir / "missing"), P(m_New)), kErrFileNotFound);
  EXPECT_EQ(CreateHardlink(P(m_Dir / "no" / "missing"), P(m_Dir / "other")), kErrPathNotFound);
}

TEST_F(HardlinkTest, MissingFolderOfTheNewNameGivesPathNotFound) {
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_Dir / "no" / "new.txt")), kErrPathNotFound);
}

TEST_F(HardlinkTest, ADirectoryCannotBeLinked) {
  fs::create_directory(m_Dir / "d");
  EXPECT_EQ(CreateHardlink(P(m_Dir / "d"), P(m_New)), kErrAccessDenied);
}

TEST_F(HardlinkTest, NewNameThatIsALinkToNothingFailsOnItsTarget) {
  fs::create_symlink(m_Dir / "nothing", m_New);
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrFileNotFound);
  EXPECT_TRUE(fs::is_symlink(m_New));
}

TEST_F(HardlinkTest, AcrossVolumesGivesNotSameDevice) {
  const fs::path volume = m_Dir / "volume";
  test::MountCleanup cleanup(m_Dir.Path());
  std::string why;
  fs::path other;
  if (test::MountTmpfs(volume, why)) {
    other = volume / "new.txt";
  } else if (StatOf("/dev/shm").st_dev != StatOf(m_Dir.Path()).st_dev && ::access("/dev/shm", W_OK) == 0) {
    other = fs::path("/dev/shm") / ("tnvtest-" + std::to_string(::getpid()));
  } else {
    GTEST_SKIP() << why << ", and /dev/shm is not another writable file system";
  }
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(other)), kErrNotSameDevice);
  EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
}

TEST_F(HardlinkTest, ToEntryComparesWithTheEntrysFileIndex) {
  const Entry entry{StatOf(m_Existing).st_ino};
  EXPECT_EQ(CreateHardlinkToEntry(P(m_Existing), P(m_New), entry), kErrSuccess);
  platform::SetLastError(0);
  EXPECT_EQ(CreateHardlinkToEntry(P(m_Existing), P(m_New), entry), kErrAlreadyExists);
  EXPECT_EQ(platform::LastError(), kErrAlreadyExists);

  // Another file at the name, or an entry that names another file: refused.
  const fs::path other = m_Dir / "other.txt";
  test::WriteBytes(other, "other");
  EXPECT_EQ(CreateHardlinkToEntry(P(m_Existing), P(other), entry), kErrAlreadyExists);
  EXPECT_EQ(test::ReadBytes(other), "other");
  EXPECT_EQ(StatOf(m_Existing).st_nlink, 2u);
}

TEST_F(HardlinkTest, TooManyLinksGives1142) {
  // ext4 allows 65000 links per file; file systems without a small limit skip.
  const fs::path links = m_Dir / "links";
  fs::create_directory(links);
  ErrorCode last = kErrSuccess;
  for (int i = 0; i < 70000 && last == kErrSuccess; ++i) {
    const std::string name = (links / std::to_string(i)).string();
    if (::link(m_Existing.c_str(), name.c_str()) != 0) {
      if (errno != EMLINK) GTEST_SKIP() << "link failed: " << std::strerror(errno);
      last = CreateHardlink(P(m_Existing), P(links / "one-more"));
    }
  }
  if (last == kErrSuccess) GTEST_SKIP() << "this file system allows more than 70000 links";
  EXPECT_EQ(last, kErrTooManyLinks);
}

}  // namespace
}  // namespace tnv
