// Symbolic links on disk: absolute and relative texts, the raw write, the
// alternative place, and what a failure leaves behind.
#include "links/symlink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "links/link_target.h"
#include "platform/text.h"
#include "tests/links/link_test_helpers.h"
#include "tests/support/file_facts.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

using test::LinkTextOf;
using test::P;

// Each test gets its own folder holding exactly two entries, a and c, which the failure test
// counts. The two files named t differ in content, so reading through a link tells which of them
// it reached.
class SymlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Dir / "a" / "b");
    fs::create_directories(m_Dir / "c");
    test::WriteBytes(m_Dir / "a" / "b" / "t", "target");
    test::WriteBytes(m_Dir / "c" / "t", "other target");
  }
  // The link path goes in as a local UTF-16 buffer, so whatever CreateSymlink does to that buffer
  // stays in here and the test can go on using its own path.
  ErrorCode Create(const fs::path& link, const fs::path& target, std::uint32_t mode,
                   std::u16string_view alternative = {}) {
    std::u16string buffer = P(link);
    return CreateSymlink(buffer, P(target), mode, alternative);
  }
  test::TempDir m_Dir;
};

TEST_F(SymlinkTest, AbsoluteFileLinkStoresTheTargetAsGiven) {
  const fs::path link = m_Dir / "l.txt";
  const fs::path target = m_Dir / "c" / "t";
  EXPECT_EQ(Create(link, target, 0), kErrSuccess);
  EXPECT_EQ(LinkTextOf(link), target.string());
  std::u16string read;
  EXPECT_EQ(ReadLinkTarget(P(link), &read), LinkKind::SymbolicLink);
  EXPECT_EQ(read, P(target));
  // Opening the link follows it, and only c/t holds this content.
  EXPECT_EQ(test::ReadBytes(link), "other target");
}

TEST_F(SymlinkTest, AbsoluteDirectoryLinkLeadsIntoTheDirectory) {
  const fs::path link = m_Dir / "dl";
  EXPECT_EQ(Create(link, m_Dir / "a", kSymlinkDirectory), kErrSuccess);
  // The status call follows links, so it finds b/t below the link only if dl really leads to a.
  EXPECT_TRUE(fs::is_regular_file(link / "b" / "t"));
}

TEST_F(SymlinkTest, RelativeTextIsComputedFromTheLinksDirectory) {
  // The target is a file although the directory flag is set; the text is the same either way. From
  // the link's folder a, the file a/b/t is "b/t".
  EXPECT_EQ(Create(m_Dir / "a" / "l", m_Dir / "a" / "b" / "t", kSymlinkDirectory | kSymlinkRelative), kErrSuccess);
  EXPECT_EQ(LinkTextOf(m_Dir / "a" / "l"), "b/t");
  EXPECT_EQ(Create(m_Dir / "a" / "f", m_Dir / "c" / "t", kSymlinkRelative), kErrSuccess);
  // From a the way to c/t goes up one level first.
  EXPECT_EQ(LinkTextOf(m_Dir / "a" / "f"), "../c/t");
  EXPECT_EQ(test::ReadBytes(m_Dir / "a" / "f"), "other target");
  std::u16string read;
  EXPECT_EQ(ReadLinkTarget(P(m_Dir / "a" / "f"), &read), LinkKind::SymbolicLink);
  // The stored text comes back unresolved, so a relative link reads as relative.
  EXPECT_EQ(read, u"../c/t");
}

TEST_F(SymlinkTest, RelativeTextFromAFolderReachedThroughAJunction) {
  // The link's folder is a junction to a/b: the text must resolve from there.
  const fs::path junction = m_Dir / "j";
  // The text starts with "/./", the form the junction tests use. The system skips the single dot,
  // so the link still leads to a/b.
  fs::create_symlink("/." + (m_Dir / "a" / "b").string(), junction);
  const fs::path link = junction / "l";
  EXPECT_EQ(Create(link, m_Dir / "c" / "t", kSymlinkRelative), kErrSuccess);
  // Counted by spelling, j/l would need only "../c/t", but the system resolves the text from the
  // real folder a/b, where that would mean a/c/t. Two steps up are needed to reach c/t.
  EXPECT_EQ(LinkTextOf(m_Dir / "a" / "b" / "l"), "../../c/t");
  EXPECT_EQ(test::ReadBytes(link), "other target");
}

TEST_F(SymlinkTest, RelativeFallsBackToAbsoluteAcrossFileSystems) {
  test::MountCleanup cleanup(m_Dir.Path());
  std::string why;
  fs::path volume = m_Dir / "volume";
  // The test needs a target on a second file system: a tmpfs mounted in the test folder, or else
  // /dev/shm when its device number differs from the test folder's. With neither it is skipped.
  if (!test::MountTmpfs(volume, why)) {
    struct stat shm {};
    struct stat here {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(m_Dir.Str().c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
      GTEST_SKIP() << why << ", and /dev/shm is not another file system";
    }
    volume = "/dev/shm";
  }
  const fs::path link = m_Dir / "a" / "l";
  EXPECT_EQ(Create(link, volume, kSymlinkDirectory | kSymlinkRelative), kErrSuccess);
  // The call succeeds despite the relative flag, and the link holds the whole path.
  EXPECT_EQ(LinkTextOf(link), volume.string());
}

TEST_F(SymlinkTest, AnExistingNameGives183AndIsLeftAlone) {
  const fs::path link = m_Dir / "c" / "t";
  // Both ways of writing, the ordinary and the raw, must refuse a taken name.
  for (const std::uint32_t mode : {0u, kSymlinkRawWrite, kSymlinkRelative | kSymlinkRawWrite}) {
    EXPECT_EQ(Create(link, m_Dir / "a" / "b" / "t", mode), kErrAlreadyExists) << mode;
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadBytes(link), "other target");
  }
  // A directory of that name, for a directory link.
  EXPECT_EQ(Create(m_Dir / "c", m_Dir / "a", kSymlinkDirectory | kSymlinkRawWrite), kErrAlreadyExists);
  // symlink_status does not follow links, so a link to a folder put in place of c would fail here.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(m_Dir / "c")));
}

TEST_F(SymlinkTest, AFailedCreationLeavesNothingAndNeverTouchesTheTarget) {
  const fs::path target = m_Dir / "a" / "b" / "t";
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  for (const std::uint32_t mode : {0u, kSymlinkRawWrite, kSymlinkRawWrite | kSymlinkDirectory}) {
    const fs::path inMissingFolder = m_Dir / "missing" / "l";
    EXPECT_EQ(Create(inMissingFolder, target, mode), kErrPathNotFound);
    // The missing parent must not be made on the way to the failure.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_Dir / "missing")));

    const fs::path tooLong = m_Dir / std::string(300, 'n');
    EXPECT_EQ(Create(tooLong, target, mode), kErrFilenameExcedRange);
    // A name of 300 characters is over the usual 255-byte limit; this looks for a link made under
    // a shortened name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_Dir / std::string(255, 'n'))));
  }
  // A leftover of any name, a temporary one included, would raise the count above the fixture's
  // two folders.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir.Path()), fs::directory_iterator()), 2);  // a, c
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  // Time, link count and content together show that the target was neither written nor given a
  // second name.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_nlink, 1u);
  EXPECT_EQ(test::ReadBytes(target), "target");
}

TEST_F(SymlinkTest, TheAlternativePlaceGetsATextComputedForTheLink) {
  const fs::path alternative = m_Dir / "c" / "alt";
  EXPECT_EQ(Create(m_Dir / "a" / "l", m_Dir / "a" / "b" / "t", kSymlinkRelative, P(alternative)), kErrSuccess);
  // The link is written in c, but its text is counted from a, the folder of the link name. Counted
  // from c it would be "../a/b/t".
  EXPECT_EQ(LinkTextOf(alternative), "b/t");
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_Dir / "a" / "l")));
}

TEST_F(SymlinkTest, TheRawWriteStoresTheFullPathOfAnAbsoluteTarget) {
  // The dot parts are worked out before writing: a/./b/../b/t is stored as a/b/t.
  EXPECT_EQ(WriteSymlinkReparse(P(m_Dir / "raw"), P(m_Dir / "a" / "." / "b" / ".." / "b" / "t"), 0), kErrSuccess);
  EXPECT_EQ(LinkTextOf(m_Dir / "raw"), (m_Dir / "a" / "b" / "t").string());
  // With the relative flag the text is stored as it is given, not made into a full path.
  EXPECT_EQ(WriteSymlinkReparse(P(m_Dir / "rel"), u"../x", kSymlinkRelative | kSymlinkUnprivileged), kErrSuccess);
  EXPECT_EQ(LinkTextOf(m_Dir / "rel"), "../x");
}

}  // namespace
}  // namespace tnv
