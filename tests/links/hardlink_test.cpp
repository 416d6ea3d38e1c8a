// Hard links on disk: made, already there, refused, across volumes.
#include "links/hardlink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/last_error.h"
#include "platform/text.h"
#include "tests/links/link_test_helpers.h"
#include "tests/support/file_facts.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

// Defined after the header is included, so CreateHardlinkToEntry has to accept an entry type it
// does not know and reads m_FileIndex from it by name.
struct Entry {  // the tree engine's entry, as far as hard links look at it
  std::uint64_t m_FileIndex = 0;
};

test::ItemFacts StatOf(const fs::path& path) {
  // Follow::No describes the name itself, so a link at `path` is not replaced by the facts of its
  // target. A missing path fails the test but still returns, since ASSERT_ macros cannot be used
  // in a function that returns a value.
  const test::ItemFacts facts = test::QueryItem(path, test::Follow::No);
  EXPECT_TRUE(facts.m_Exists) << path;
  return facts;
}

// Whether a file can be made in `folder` (and removed again).
bool CanWriteIn(const fs::path& folder, const std::string& probeName) {
  const fs::path probe = folder / probeName;
  // The temporary stream is closed again before the removal below. Opening truncates a file that
  // already has this name, and it is then removed, so the caller has to pass a name nobody else
  // uses.
  if (!std::ofstream(probe)) return false;
  std::error_code ec;
  fs::remove(probe, ec);
  return true;
}

using test::P;

class HardlinkTest : public ::testing::Test {
 protected:
  // Only the existing file is made; m_New stays absent, so each test decides what the new name
  // meets.
  void SetUp() override { test::WriteBytes(m_Existing, "content"); }
  // Has to stay ahead of the two paths, which are built from it: members are initialized in the
  // order of their declaration.
  test::TempDir m_Dir;
  fs::path m_Existing = m_Dir / "existing.txt";
  fs::path m_New = m_Dir / "new.txt";
};

TEST_F(HardlinkTest, MakesTheLinkAndTheLinkCountRises) {
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrSuccess);
  // The same id under both names proves one file rather than a copy; its link count goes from 1 to
  // 2.
  EXPECT_EQ(StatOf(m_Existing).m_Id, StatOf(m_New).m_Id);
  EXPECT_EQ(StatOf(m_Existing).m_Links, 2u);
}

TEST_F(HardlinkTest, AlreadyThereGives183AndChangesNothing) {
  ASSERT_FALSE(test::MakeHardLink(m_Existing, m_New));
  // Cleared first, so that an error left by an earlier call cannot satisfy the check of LastError
  // below.
  platform::SetLastError(0);
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrAlreadyExists);
  EXPECT_EQ(platform::LastError(), kErrAlreadyExists);
  EXPECT_EQ(StatOf(m_Existing).m_Links, 2u);
}

TEST_F(HardlinkTest, AnotherFileAtTheNewNameIsNeverOverwritten) {
  test::WriteBytes(m_New, "other");
  // The code is the same as for a link that is already there, so the contents and the link count
  // of 1 have to show that nothing was replaced.
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrAlreadyExists);
  EXPECT_EQ(test::ReadBytes(m_New), "other");
  EXPECT_EQ(StatOf(m_Existing).m_Links, 1u);
}

TEST_F(HardlinkTest, MissingSourceGivesFileNotFound) {
  EXPECT_EQ(CreateHardlink(P(m_Dir / "missing"), P(m_New)), kErrFileNotFound);
  // symlink_status looks at the name itself; plain exists() would also say no for a link whose
  // target is missing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_New)));
  // With the new name present, the source's lookup fails first.
  test::WriteBytes(m_New, "other");
  EXPECT_EQ(CreateHardlink(P(m_Dir / "missing"), P(m_New)), kErrFileNotFound);
  // A missing folder on the source's path is told apart from a missing file in a folder that
  // exists.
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
  TNV_SKIP_UNDER_WINE("symbolic links");
  ASSERT_FALSE(test::MakeSymlink((m_Dir / "nothing").string(), m_New, false));
  // The name is taken, yet the answer is not kErrAlreadyExists: the check follows the link and
  // reports its missing target. The link itself must survive.
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(m_New)), kErrFileNotFound);
  EXPECT_TRUE(test::IsSymlink(m_New));
}

TEST_F(HardlinkTest, AcrossVolumesGivesNotSameDevice) {
  const fs::path volume = m_Dir / "volume";
  // Set up before the mount is tried and destroyed at the end of the test body, ahead of the
  // fixture's m_Dir.
  test::MountCleanup cleanup(m_Dir.Path());
  std::string why;
  fs::path other;
  // The second volume is a fresh tmpfs if one can be mounted. Otherwise /dev/shm serves, provided
  // that it is a directory, has another m_Volume than the temporary folder and can be written to;
  // if not, the test is skipped.
  if (test::MountTmpfs(volume, why)) {
    other = volume / "new.txt";
  } else if (const test::ItemFacts shm = test::QueryItem("/dev/shm", test::Follow::Yes);
             shm.m_Kind == 'd' && shm.m_Volume != StatOf(m_Dir.Path()).m_Volume &&
             CanWriteIn("/dev/shm", m_Dir.Path().filename().string())) {
    other = fs::path("/dev/shm") / m_Dir.Path().filename();
  } else {
    GTEST_SKIP() << why << ", and /dev/shm is not another writable file system";
  }
  EXPECT_EQ(CreateHardlink(P(m_Existing), P(other)), kErrNotSameDevice);
  EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
}

TEST_F(HardlinkTest, ToEntryComparesWithTheEntrysFileIndex) {
  // The entry carries the id of m_Existing. The first call finds the new name free and makes the
  // link; the second finds that same id there and gives kErrAlreadyExists.
  const Entry entry{StatOf(m_Existing).m_Id};
  EXPECT_EQ(CreateHardlinkToEntry(P(m_Existing), P(m_New), entry), kErrSuccess);
  platform::SetLastError(0);
  EXPECT_EQ(CreateHardlinkToEntry(P(m_Existing), P(m_New), entry), kErrAlreadyExists);
  EXPECT_EQ(platform::LastError(), kErrAlreadyExists);

  // Another file at the name, or an entry that names another file: refused.
  const fs::path other = m_Dir / "other.txt";
  test::WriteBytes(other, "other");
  EXPECT_EQ(CreateHardlinkToEntry(P(m_Existing), P(other), entry), kErrAlreadyExists);
  EXPECT_EQ(test::ReadBytes(other), "other");
  EXPECT_EQ(StatOf(m_Existing).m_Links, 2u);
}

TEST_F(HardlinkTest, TooManyLinksGives1142) {
  // ext4 allows 65000 links per file, NTFS 1023; file systems without a small
  // limit skip.
  if (test::RunningUnderWine()) GTEST_SKIP() << "Wine takes minutes to make the 65000 links of its host's limit";
  const fs::path links = m_Dir / "links";
  fs::create_directory(links);
  ErrorCode last = kErrSuccess;
  // Stops as soon as `last` changes. If it is still kErrSuccess afterwards, all 70000 links were
  // made and no limit was met.
  for (int i = 0; i < 70000 && last == kErrSuccess; ++i) {
    // The helper makes the links up to the limit, and CreateHardlink is called once, when the file
    // is already full. With a limit of 65000 the original name counts as one, so i = 0 to 64998
    // succeed and i = 64999 is refused.
    if (const std::error_code ec = test::MakeHardLink(m_Existing, links / std::to_string(i))) {
      constexpr int kWindowsTooManyLinks = 1142;
      // The raw value is accepted beside the portable condition, in case the error's category does
      // not map 1142 to it. Any other error says nothing about the limit, so the test is skipped.
      if (ec != std::errc::too_many_links && ec.value() != kWindowsTooManyLinks)
        GTEST_SKIP() << "link failed: " << ec.message();
      last = CreateHardlink(P(m_Existing), P(links / "one-more"));
    }
  }
  if (last == kErrSuccess) GTEST_SKIP() << "this file system allows more than 70000 links";
  EXPECT_EQ(last, kErrTooManyLinks);
}

}  // namespace
}  // namespace tnv
