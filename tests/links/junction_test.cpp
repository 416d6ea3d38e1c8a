// Junctions on disk: the "/." link texts, 183 for the same text, re-pointing,
// and what happens to what is already at the junction's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "links/junction.h"
#include "links/link_target.h"
#include "platform/last_error.h"
#include "platform/text.h"
#include "tests/links/link_test_helpers.h"
#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

using test::LinkTextOf;
using test::P;

ino_t InodeOf(const fs::path& path) {
  // lstat gives the inode of the link itself, not of its target, so comparing two results shows
  // whether the link was made anew. A missing path fails the test and returns 0 from the zeroed
  // structure.
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_ino;
}

class JunctionTest : public ::testing::Test {
 protected:
  // Both targets exist but the junction's name stays free, so each test chooses what is found
  // there.
  void SetUp() override {
    fs::create_directories(m_Data);
    fs::create_directories(m_Other);
    test::WriteBytes(m_Data / "file.txt", "data");
  }
  test::TempDir m_Dir;
  fs::path m_Data = m_Dir / "data";
  fs::path m_Other = m_Dir / "other";
  fs::path m_Junction = m_Dir / "j";
};

TEST_F(JunctionTest, MadeAsALinkTheKernelFollows) {
  EXPECT_EQ(CreateJunction(P(m_Junction), P(m_Data)), kErrSuccess);
  // The target's full path follows the two characters: /tmp/x/data is stored as /./tmp/x/data. The
  // kernel resolves "/." to the root, so the link still leads to the target, while the spelling
  // marks it as a junction.
  EXPECT_EQ(LinkTextOf(m_Junction), "/." + m_Data.string());
  EXPECT_EQ(test::ReadBytes(m_Junction / "file.txt"), "data");
  std::u16string target;
  EXPECT_EQ(ReadLinkTarget(P(m_Junction), &target), LinkKind::Junction);
  // The marker is taken off again on reading, so callers get the path they passed in.
  EXPECT_EQ(target, P(m_Data));
}

TEST_F(JunctionTest, MadeAgainWithTheSameTextGives183) {
  ASSERT_EQ(CreateJunction(P(m_Junction), P(m_Data)), kErrSuccess);
  const ino_t before = InodeOf(m_Junction);
  platform::SetLastError(0);
  EXPECT_EQ(CreateJunction(P(m_Junction), P(m_Data)), kErrAlreadyExists);
  EXPECT_EQ(platform::LastError(), kErrAlreadyExists);
  // An unchanged inode shows that the link was left alone, not replaced by an equal one.
  EXPECT_EQ(InodeOf(m_Junction), before);
}

TEST_F(JunctionTest, ATrailingSeparatorIsAnotherTextAndIsWrittenAgain) {
  ASSERT_EQ(CreateJunction(P(m_Junction), P(m_Data)), kErrSuccess);
  // The comparison takes the target as it is spelled, so the extra separator counts as a
  // difference and gives success instead of 183. The text written drops the separator again, as
  // the next line checks.
  EXPECT_EQ(CreateJunction(P(m_Junction), P(m_Data) + u"/"), kErrSuccess);
  EXPECT_EQ(LinkTextOf(m_Junction), "/." + m_Data.string());
}

TEST_F(JunctionTest, RePointedToAnotherTarget) {
  ASSERT_EQ(CreateJunction(P(m_Junction), P(m_Data)), kErrSuccess);
  // A junction with another target is replaced, not refused. The three entries counted at the end
  // are data, other and j; a leftover temporary name would make four.
  EXPECT_EQ(CreateJunction(P(m_Junction), P(m_Other)), kErrSuccess);
  std::u16string target;
  EXPECT_EQ(ReadLinkTarget(P(m_Junction), &target), LinkKind::Junction);
  EXPECT_EQ(target, P(m_Other));
  EXPECT_TRUE(fs::exists(m_Data / "file.txt"));  // the old target is untouched
  // Nothing of the replacement is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir.Path()), fs::directory_iterator()), 3);
}

TEST_F(JunctionTest, ToTheRoot) {
  EXPECT_EQ(CreateJunction(P(m_Junction), u"/"), kErrSuccess);
  // The general rule holds for the root as well: "/." followed by "/" gives "/./", which reads
  // back as "/".
  EXPECT_EQ(LinkTextOf(m_Junction), "/./");
  std::u16string target;
  EXPECT_EQ(ReadLinkTarget(P(m_Junction), &target), LinkKind::Junction);
  EXPECT_EQ(target, u"/");
  EXPECT_EQ(CreateJunction(P(m_Junction), u"/"), kErrAlreadyExists);
}

TEST_F(JunctionTest, ARelativeTargetIsStoredAsItsFullPath) {
  // Relative to the working directory of the test, which is not the folder of the junction. A
  // relative link text would be resolved from the junction's folder, so the path has to be made
  // full before it is stored.
  const fs::path relative = fs::relative(m_Data, fs::current_path());
  EXPECT_EQ(CreateJunction(P(m_Junction), P(relative)), kErrSuccess);
  EXPECT_EQ(LinkTextOf(m_Junction), "/." + m_Data.string());
  // The relative spelling never equals the stored full path: written again.
  EXPECT_EQ(CreateJunction(P(m_Junction), P(relative)), kErrSuccess);
}

TEST_F(JunctionTest, AnEmptyDirectoryBecomesTheJunction) {
  fs::create_directory(m_Junction);
  // Only root may give a directory to another owner, so the ownership part runs for root alone;
  // other users check just the replacement.
  const bool root = ::geteuid() == 0;
  if (root) {
    // Ids that differ from root's own 0, so a junction that merely got its creator's ids would be
    // noticed.
    ASSERT_EQ(::chown(m_Junction.c_str(), 1234, 5678), 0);
  }
  EXPECT_EQ(CreateJunction(P(m_Junction), P(m_Data)), kErrSuccess);
  EXPECT_TRUE(fs::is_symlink(m_Junction));
  if (!root) return;
  struct stat st {};
  ASSERT_EQ(::lstat(m_Junction.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);  // the junction keeps the directory's owner
  EXPECT_EQ(st.st_gid, 5678u);
}

TEST_F(JunctionTest, AFullDirectoryIsRefusedAndLeftAsItWas) {
  fs::create_directory(m_Junction);
  test::WriteBytes(m_Junction / "keep.txt", "keep");
  EXPECT_EQ(CreateJunction(P(m_Junction), P(m_Data)), kErrDirNotEmpty);
  // symlink_status does not follow links, so a junction put in the directory's place could not
  // pass for a directory.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(m_Junction)));
  EXPECT_EQ(test::ReadBytes(m_Junction / "keep.txt"), "keep");
}

TEST_F(JunctionTest, OtherThingsAtTheNameAreRefused) {
  // Its text is the plain path without the leading "/.", which makes it a symbolic link. Unlike a
  // junction it is not re-pointed, and its text must stay the same.
  fs::create_symlink(m_Data, m_Junction);  // a symbolic link, not a junction
  EXPECT_EQ(CreateJunction(P(m_Junction), P(m_Other)), kErrReparseTagMismatch);
  EXPECT_EQ(LinkTextOf(m_Junction), m_Data.string());

  const fs::path file = m_Dir / "file";
  test::WriteBytes(file, "file");
  // A regular file is refused with a code of its own, different from that for a full directory or
  // a symbolic link.
  EXPECT_EQ(CreateJunction(P(file), P(m_Data)), kErrDirectory);
  EXPECT_EQ(test::ReadBytes(file), "file");

  // The missing parent is not created on the way.
  EXPECT_EQ(CreateJunction(P(m_Dir / "missing" / "j"), P(m_Data)), kErrPathNotFound);
}

TEST(ReadLinkTarget, KindsOfOrdinaryThings) {
  test::TempDir dir;
  test::WriteBytes(dir / "file", "x");
  // Neither link target has to exist: the tests read the text of the links and never follow them.
  fs::create_symlink("../a", dir / "relative");
  fs::create_symlink("/./srv/data", dir / "junction");
  // A marker value: the three LinkKind::None results below must leave the caller's string as it
  // was.
  std::u16string target = u"untouched";
  EXPECT_EQ(ReadLinkTarget(P(dir / "file"), &target), LinkKind::None);
  EXPECT_EQ(ReadLinkTarget(P(dir.Path()), &target), LinkKind::None);
  EXPECT_EQ(ReadLinkTarget(P(dir / "missing"), &target), LinkKind::None);
  EXPECT_EQ(target, u"untouched");
  EXPECT_EQ(ReadLinkTarget(P(dir / "relative"), &target), LinkKind::SymbolicLink);
  EXPECT_EQ(target, u"../a");
  // The target may be null when only the kind is wanted.
  EXPECT_EQ(ReadLinkTarget(P(dir / "junction"), nullptr), LinkKind::Junction);
  EXPECT_EQ(ReadLinkTarget(P(dir / "junction"), &target), LinkKind::Junction);
  EXPECT_EQ(target, u"/srv/data");
}

TEST(DecodeLinkText, JunctionsBeginWithSlashDotSlash) {
  std::u16string target;
  // Works on the text alone, without the disk. All three characters "/./" are needed to recognize
  // a junction, but only the first two are dropped, so /./srv/data becomes /srv/data and "/./"
  // becomes "/".
  EXPECT_EQ(DecodeLinkText(u"/./srv/data", &target), LinkKind::Junction);
  EXPECT_EQ(target, u"/srv/data");
  EXPECT_EQ(DecodeLinkText(u"/./", &target), LinkKind::Junction);
  EXPECT_EQ(target, u"/");
  EXPECT_EQ(DecodeLinkText(u"./srv", &target), LinkKind::SymbolicLink);
  // Near misses: "/." lacks the second slash, and in "/.hidden" the dot begins an ordinary name.
  EXPECT_EQ(DecodeLinkText(u"/.", &target), LinkKind::SymbolicLink);
  EXPECT_EQ(DecodeLinkText(u"/.hidden", &target), LinkKind::SymbolicLink);
}

}  // namespace
}  // namespace tnv
