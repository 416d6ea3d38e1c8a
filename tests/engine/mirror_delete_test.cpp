// The mirror removal end to end: a destination tree and its source are
// walked into two containers, RemoveExtraItems runs over the destination's
// ranges as the mirror's first phase does, and what is left is checked with
// lstat, the log line by line and the statistics counter by counter.
#include "engine/mirror/mirror_delete.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "tests/engine/tree_run_support.h"
#include "tests/support/wine.h"
#include "tests/support/job_words.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::ExpectCounters;
using test::Sorted;
using test::TestAnchor;

// How Linux spells a junction: "/." and the absolute target.
std::string JunctionTargetText(const fs::path& target) { return "/." + target.string(); }

// The tests make symbolic links where the platform makes real ones (Wine
// fakes them), junctions only in the Linux spelling.
#define SKIP_WITHOUT_SYMLINKS() TNV_SKIP_UNDER_WINE("symbolic links")
#ifdef _WIN32
// GTEST_SKIP returns from the function it stands in, so this must be used directly in a test body.
// In a helper it would leave only the helper, and the test would run on.
#define SKIP_WITHOUT_LINUX_JUNCTIONS() GTEST_SKIP() << "the junction is made as Linux spells one"
#else
// Expands to an empty statement, so the semicolon after the macro's use stays valid and the test
// simply goes on.
#define SKIP_WITHOUT_LINUX_JUNCTIONS() (void)0
#endif

// The target is stored as given, so a relative one is resolved from the link's own folder. A
// failed ASSERT leaves only this helper: the test is marked as failed but continues without the
// link.
void SymlinkTo(const fs::path& target, const fs::path& link, bool directory = false) {
  ASSERT_FALSE(test::MakeSymlink(target.string(), link, directory)) << link;
}

// A test builds the trees below Src() and Dst(), sets flags or extra anchors, and then calls
// RemoveExtras once. That call walks both trees, so whatever it is to see must be in place before
// it. Afterwards m_Lines, m_Stats and m_Failures hold the outcome.
class MirrorDeleteTest : public ::testing::Test {
 protected:
  fs::path Src() const { return m_Temp / "src"; }
  fs::path Dst() const { return m_Temp / "dst"; }
  // A destination path as the log writes it, from a name written with '/'.
  std::string D(const std::string& relative) const { return (Dst() / fs::path(relative).make_preferred()).string(); }

  // The walk gets its own statistics and failure list, so m_Stats and m_Failures show the removal
  // alone. An ASSERT that fails here returns to RemoveExtras, which still carries on.
  void Walk(FileInfoContainer& c, const std::vector<AnchorPath>& anchors) {
    CopyStatistics walkStatistics;
    FailureList walkFailures;
    ASSERT_EQ(Enumerate(c, anchors, walkStatistics, walkFailures, nullptr), kErrSuccess);
    ASSERT_EQ(Prepare(c, kOpMirrorDelete, walkStatistics), 0);
  }

  // The first phase of a mirror: the destination's container points at the
  // source's; files, reparse points and directories (children first) are
  // removed in that order; `files` false leaves the files range out.
  [[nodiscard]] ErrorCode RemoveExtras(bool withReference = true, bool files = true, ProgressChannel* channel = nullptr) {
    // Held by the fixture and not by this call, because m_Destination keeps a plain pointer to it
    // after the call returns.
    m_Source = std::make_unique<FileInfoContainer>();
    std::vector<AnchorPath> sourceAnchors{TestAnchor(Src(), Dst())};
    // Extra anchors are given in the destination's direction and turned round here.
    // TestAnchor(Dst(), other) has `other` as its m_Destination, so the source walk receives
    // TestAnchor(other, Dst()).
    for (const AnchorPath& extra : m_ExtraAnchors) sourceAnchors.push_back(TestAnchor(fs::path(U8(extra.m_Destination)), Dst()));
    Walk(*m_Source, sourceAnchors);
    // The folders are marked by hand after a walk that could read them, so the tests need no
    // folder that really refuses to be listed.
    for (const fs::path& folder : m_UnlistedSource) m_Source->m_UnlistedFolders.push_back(test::LongForm(folder));
    BuildPathIndex(*m_Source);
    if (withReference) m_Destination.m_Reference = m_Source.get();
    // The destination is walked with the anchor reversed, from Dst() to Src(), which gives its
    // entries a counterpart path in the source.
    Walk(m_Destination, {TestAnchor(Dst(), Src())});
    // Added only after the walk: these anchors start at the same destination root as the first,
    // and the walk should be given that root once.
    for (const AnchorPath& extra : m_ExtraAnchors) m_Destination.m_Anchors.Append(extra);
    const fs::path logPath = m_Temp / "log";
    Utf16Writer log;
    // EXPECT and not ASSERT, since GoogleTest's fatal assertions need a function returning void
    // and this one returns an ErrorCode.
    EXPECT_EQ(Utf16Writer::Open(U16(logPath.string()), Utf16Writer::Form::Text, true, log), kErrSuccess);
    m_Destination.m_Log = &log;
    auto& e = m_Destination.m_Entries;
    // The entries lie in three neighbouring ranges: reparse points from begin to linkStart, files
    // from linkStart to dirStart, directories from dirStart to the end. The iterators are taken
    // after the walk, because entries added to the vector later could invalidate them.
    const auto linkStart = e.begin() + static_cast<std::ptrdiff_t>(m_Destination.m_LinkStart);
    const auto dirStart = e.begin() + static_cast<std::ptrdiff_t>(m_Destination.m_DirStart);
    ErrorCode result = kErrSuccess;
    const OperationContext op = ContextOf(m_Destination, m_Stats, m_Failures, channel);
    m_Counted = CountExtraItems(m_Destination, e.begin(), e.end());
    // With `files` false the result stays kErrSuccess, so the two later ranges still run. An item
    // that cannot be removed is found in m_Failures and not in this result; an error code here, as
    // after a cancel, keeps the later ranges from starting.
    if (files) result = RemoveExtraItems(m_Destination, op, linkStart, dirStart, kRemoveFiles);
    if (result == kErrSuccess) result = RemoveExtraItems(m_Destination, op, e.begin(), linkStart, kRemoveReparsePoints);
    // A directory can be removed only once it is empty, so gone/deeper has to come before gone.
    // Only the directories are reordered, which leaves linkStart and dirStart at the right places.
    SortChildrenFirst(dirStart, e.end());
    if (result == kErrSuccess)
      result = RemoveExtraItems(m_Destination, op, dirStart, e.end(), kRemoveDirectories);
    (void)log.Close();  // read back below
    // The writer is local to this call, so the container must not keep its address.
    m_Destination.m_Log = nullptr;
    m_Lines = test::LogLines(logPath);
    return result;
  }

  test::TempDir m_Temp;
  // Declared before m_Destination and therefore destroyed after it, so the container that
  // m_Reference points to outlives the one holding the pointer.
  std::unique_ptr<FileInfoContainer> m_Source;
  FileInfoContainer m_Destination;
  // Each leads from a destination root to a further source root. Fill it before RemoveExtras,
  // which uses it for both containers.
  std::vector<AnchorPath> m_ExtraAnchors;
  std::vector<fs::path> m_UnlistedSource;  // source folders taken as the walk could not list them
  std::uint64_t m_Counted = 0;             // CountExtraItems over the whole destination, before the removal
  CopyStatistics m_Stats;
  FailureList m_Failures;
  std::vector<std::string> m_Lines;
};

TEST_F(MirrorDeleteTest, RemovesWhatTheSourceNoLongerHasByPath) {
  fs::create_directories(Src() / "kept");
  test::WriteBytes(Src() / "kept" / "f", "source");
  test::WriteBytes(Src() / "same", "1");
  fs::create_directories(Dst() / "kept");
  fs::create_directories(Dst() / "gone" / "deeper");
  // Content and size differ from the source's file, yet the file must stay: here the path alone
  // decides.
  test::WriteBytes(Dst() / "kept" / "f", "older content");
  test::WriteBytes(Dst() / "same", "1");
  test::WriteBytes(Dst() / "extra", "seven b");
  test::WriteBytes(Dst() / "gone" / "deeper" / "x", "xyz");
  const bool withLink = !test::RunningUnderWine();  // Wine fakes symbolic links
  if (withLink) SymlinkTo("same", Dst() / "extralink");

  ASSERT_EQ(RemoveExtras(), kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  std::vector<std::string> expected{"-f " + D("extra"), "-f " + D("gone/deeper/x"), "-d " + D("gone/deeper"),
                                    "-d " + D("gone")};
  if (withLink) expected.push_back("-s " + D("extralink"));
  // Compared without regard to order: the run removes links before directories, while the expected
  // list has the link last.
  EXPECT_EQ(Sorted(m_Lines), Sorted(expected));
  EXPECT_TRUE(fs::exists(Dst() / "kept" / "f"));
  EXPECT_TRUE(fs::exists(Dst() / "same"));
  EXPECT_FALSE(fs::exists(Dst() / "gone"));
  // The bytes are those of the two removed files: 7 for "seven b" and 3 for "xyz". The link adds
  // to its own counter only.
  ExpectCounters(m_Stats, {{Counter::FilesRemoved, 2},
                           {Counter::BytesRemoved, 7 + 3},
                           {Counter::SymlinksRemoved, withLink ? 1u : 0u},
                           {Counter::FoldersRemoved, 2}});
}

// What the source's walk could not list is unknown, not absent: nothing at
// or below its counterpart goes, while extras beside it do.
struct UnlistedCase {
  const char* m_Name;
  const char* m_Unlisted;  // below the source root; "" is the root itself
  std::vector<std::string> m_Removed;
};

class MirrorDeleteUnlistedTest : public MirrorDeleteTest, public ::testing::WithParamInterface<UnlistedCase> {};

// Src()/locked is really empty, so locked/f and locked/deeper/x would be extras if the folder were
// not marked as unlisted. That mark alone keeps them.
TEST_P(MirrorDeleteUnlistedTest, KeepsWhatLiesAtOrBelowAnUnlistedSourceFolder) {
  fs::create_directories(Src() / "locked");
  fs::create_directories(Src() / "lockedness");  // the same leading text, another folder
  fs::create_directories(Dst() / "locked" / "deeper");
  test::WriteBytes(Dst() / "locked" / "f", "f");
  test::WriteBytes(Dst() / "locked" / "deeper" / "x", "x");
  fs::create_directories(Dst() / "lockedness");
  test::WriteBytes(Dst() / "lockedness" / "extra", "e");
  test::WriteBytes(Dst() / "extra", "e");
  const std::string unlisted = GetParam().m_Unlisted;
  // Joining an empty name would leave a separator at the end of the path, so the root is passed as
  // it is.
  m_UnlistedSource.push_back(unlisted.empty() ? Src() : Src() / unlisted);

  ASSERT_EQ(RemoveExtras(), kErrSuccess);
  std::vector<std::string> expected;
  // The first three characters are the log code and a space, the rest is a name below the
  // destination: "-f lockedness/extra" becomes "-f " and D("lockedness/extra").
  for (const std::string& line : GetParam().m_Removed) expected.push_back(line.substr(0, 3) + D(line.substr(3)));
  EXPECT_EQ(Sorted(m_Lines), Sorted(expected));
  EXPECT_EQ(m_Counted, expected.size()) << "the count decides as the removal does";
  EXPECT_TRUE(fs::exists(Dst() / "locked" / "f"));
  EXPECT_TRUE(fs::exists(Dst() / "locked" / "deeper" / "x"));
}

INSTANTIATE_TEST_SUITE_P(Folders, MirrorDeleteUnlistedTest,
                         ::testing::Values(UnlistedCase{"AFolder", "locked", {"-f extra", "-f lockedness/extra"}},
                                           UnlistedCase{"TheRoot", "", {}}),
                         [](const ::testing::TestParamInfo<UnlistedCase>& c) { return std::string(c.param.m_Name); });

// Mode and attributes belong to the file and not to one of its names. If the deletion lifts the
// protection to remove `ro`, the change would show at the name outside, so that name is checked
// afterwards.
TEST_F(MirrorDeleteTest, ReadOnlyFileWithAnotherNameOutsideKeepsItsAttributesThere) {
  if (test::RunningUnderWine())
    GTEST_SKIP() << "Wine has no FindFirstFileNameW: the forced deletion lists the file's other names";
  fs::create_directories(Src());
  fs::create_directories(Dst());
  fs::create_directories(m_Temp / "outside");
  test::WriteBytes(Dst() / "ro", "protected");
  ASSERT_FALSE(test::MakeHardLink(Dst() / "ro", m_Temp / "outside" / "ro"));
  // Setting the attributes may fail where the file system has no place for them; the attribute
  // check below is then left out.
  const bool haveAttributes = !test::SetDosAttributes(Dst() / "ro", 0x1);
  fs::permissions(Dst() / "ro", fs::perms(0444));

  ASSERT_EQ(RemoveExtras(), kErrSuccess);
  EXPECT_EQ(m_Lines, std::vector<std::string>{"-f " + D("ro")}) << test::DescribeFailures(m_Failures);
  EXPECT_FALSE(fs::exists(Dst() / "ro"));
  const test::ItemFacts outside = test::QueryItem(m_Temp / "outside" / "ro", test::Follow::No);
  ASSERT_TRUE(outside.m_Exists);
#ifdef _WIN32
  EXPECT_NE(outside.m_Mode & 0x1, 0u) << "still read-only";
#else
  EXPECT_EQ(outside.m_Mode, 0444u);
#endif
  EXPECT_EQ(outside.m_Links, 1u);
  if (haveAttributes) {
    std::uint32_t bits = 0;
    EXPECT_FALSE(test::DosAttributes(m_Temp / "outside" / "ro", bits));
    // Of the three lowest bits, only the one set above may be on.
    EXPECT_EQ(bits & 0x7, 0x1u);
  }
  // The 9 bytes of "protected" count as removed although the data lives on under the outside name.
  ExpectCounters(m_Stats, {{Counter::FilesRemoved, 1}, {Counter::BytesRemoved, 9}});
}

TEST_F(MirrorDeleteTest, DirectoryThatStillHoldsSomethingIsAFailedFolder) {
  fs::create_directories(Src());
  fs::create_directories(Dst() / "full");
  test::WriteBytes(Dst() / "full" / "f", "x");
  // The files range is not run (as with m_Flags 0x800): the file stays.
  ASSERT_EQ(RemoveExtras(true, false), kErrSuccess);
  // The range reports success although the folder stayed. The failure shows only in m_Failures and
  // in the FoldersRemoveFailed counter, and no line is logged.
  EXPECT_TRUE(m_Lines.empty());
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailRemoveDirectory);
  EXPECT_EQ(m_Failures[0].m_Error, kErrDirNotEmpty);
  EXPECT_EQ(m_Failures[0].m_Path, U16(D("full")));
  EXPECT_TRUE(fs::exists(Dst() / "full" / "f"));
  ExpectCounters(m_Stats, {{Counter::FoldersRemoveFailed, 1}});
}

TEST_F(MirrorDeleteTest, HardLinkMirrorRemovesANameWhoseFileIsNoLongerTheSources) {
  fs::create_directories(Src());
  fs::create_directories(Dst());
  test::WriteBytes(Src() / "linked", "l");
  test::WriteBytes(Src() / "copied", "cc");
  ASSERT_FALSE(test::MakeHardLink(Src() / "linked", Dst() / "linked"));
  test::WriteBytes(Dst() / "copied", "cc");  // replaced by a copy
  // With this flag an equal path is not enough. `linked` stays because it is another name of the
  // source's own file; `copied` goes although its path and its bytes match.
  test::AddJobFlags(m_Destination, 0, kFlags2LinkFiles);
  ASSERT_EQ(RemoveExtras(), kErrSuccess);
  EXPECT_EQ(m_Lines, std::vector<std::string>{"-f " + D("copied")});
  EXPECT_TRUE(fs::exists(Dst() / "linked"));
  ExpectCounters(m_Stats, {{Counter::FilesRemoved, 1}, {Counter::BytesRemoved, 2}});
}

TEST_F(MirrorDeleteTest, SymbolicLinkMirrorKeepsOnlyDirectoriesAndLinksWithASource) {
  SKIP_WITHOUT_SYMLINKS();
  fs::create_directories(Src() / "d");
  fs::create_directories(Src() / "kept");
  test::WriteBytes(Src() / "f", "f");
  test::WriteBytes(Src() / "d" / "g", "g");
  fs::create_directories(Dst() / "d");
  fs::create_directories(Dst() / "nosource");
  test::WriteBytes(Dst() / "f", "f");  // a file with a source is removed all the same
  SymlinkTo(Src() / "d" / "g", Dst() / "d" / "g");
  // A link standing where the source has a real directory counts as having a source and is kept.
  SymlinkTo(Src() / "kept", Dst() / "kept", true);
  test::AddJobFlags(m_Destination, 0, kFlags2LinkFiles);
  test::AddJobFlags(m_Destination, kFlagSymlinkToSource);
  ASSERT_EQ(RemoveExtras(), kErrSuccess);
  EXPECT_EQ(Sorted(m_Lines), Sorted({"-f " + D("f"), "-d " + D("nosource")}));
  EXPECT_TRUE(test::IsSymlink(Dst() / "d" / "g"));
  EXPECT_TRUE(test::IsSymlink(Dst() / "kept"));
  EXPECT_TRUE(fs::exists(Dst() / "d"));
  ExpectCounters(m_Stats, {{Counter::FilesRemoved, 1}, {Counter::BytesRemoved, 1}, {Counter::FoldersRemoved, 1}});
}

TEST_F(MirrorDeleteTest, WithoutAReferenceEveryEntryIsRemoved) {
  fs::create_directories(Src() / "d");
  test::WriteBytes(Src() / "d" / "f", "f");
  fs::create_directories(Dst() / "d");
  test::WriteBytes(Dst() / "d" / "f", "f");
  ASSERT_EQ(RemoveExtras(false), kErrSuccess);
  // Compared in order, unlike most lists here: the file must go before the directory that holds
  // it. Both have a source, so with a reference they would have stayed.
  EXPECT_EQ(m_Lines, (std::vector<std::string>{"-f " + D("d/f"), "-d " + D("d")}));
  EXPECT_TRUE(fs::is_empty(Dst()));
}

TEST_F(MirrorDeleteTest, JunctionWithoutSourceIsRemovedAsALinkAndItsTargetStays) {
  SKIP_WITHOUT_LINUX_JUNCTIONS();
  fs::create_directories(Src());
  fs::create_directories(Dst());
  fs::create_directories(m_Temp / "target");
  test::WriteBytes(m_Temp / "target" / "inside", "stays");
  // A target of /tmp/t is written as /./tmp/t, which still resolves to the real folder. A removal
  // that followed the link would therefore reach `inside`.
  SymlinkTo(JunctionTargetText(m_Temp / "target"), Dst() / "j");
  ASSERT_EQ(RemoveExtras(), kErrSuccess);
  EXPECT_EQ(m_Lines, std::vector<std::string>{"-j " + D("j")});
  EXPECT_FALSE(test::Exists(Dst() / "j"));
  EXPECT_EQ(test::ReadBytes(m_Temp / "target" / "inside"), "stays");
  ExpectCounters(m_Stats, {{Counter::JunctionsRemoved, 1}});
}

TEST_F(MirrorDeleteTest, EntryKeptByTheSecondAnchorsCandidateStays) {
  const fs::path other = m_Temp / "other";
  fs::create_directories(Src());
  fs::create_directories(other);
  fs::create_directories(Dst());
  test::WriteBytes(other / "second", "2");
  test::WriteBytes(Dst() / "second", "2");
  test::WriteBytes(Dst() / "neither", "n");
  // A second anchor leads from the same destination root to another source root.
  m_ExtraAnchors.push_back(TestAnchor(Dst(), other));
  // One source root that has the name is enough: `second` is missing below Src() but present below
  // `other`, while `neither` is in neither of them.
  ASSERT_EQ(RemoveExtras(), kErrSuccess);
  EXPECT_EQ(m_Lines, std::vector<std::string>{"-f " + D("neither")});
  EXPECT_TRUE(fs::exists(Dst() / "second"));
  ExpectCounters(m_Stats, {{Counter::FilesRemoved, 1}, {Counter::BytesRemoved, 1}});
}

// The file is never created, so the deletion finds nothing. The wanted state is already reached,
// which gives true, no failure and one removed file.
TEST(RemoveDestinationItem, FileThatVanishedCountsAsRemoved) {
  test::TempDir temp;
  FileInfoContainer c;
  FileInfo gone;
  gone.m_Attributes = kAttrNormal;
  CopyStatistics statistics;
  FailureList failures;
  EXPECT_TRUE(RemoveDestinationItem(c, ContextOf(c, statistics, failures), U16((temp / "gone").string()), gone));
  EXPECT_TRUE(failures.empty());
  ExpectCounters(statistics, {{Counter::FilesRemoved, 1}});
}

struct DestinationItemCase {
  const char* m_Name;
  // Bit 0x1 is a marker for this test alone: it asks for a symbolic link to a directory where a
  // junction would otherwise be made. It is masked out before the entry is built.
  std::uint32_t m_Attributes;
  bool m_Removed;
  const char* m_Line;  // the log code, or null
  Counter m_Counter;
};

class RemoveDestinationItemCase : public ::testing::TestWithParam<DestinationItemCase> {};

// The junction and the directory symbolic link reach the removal with equal attributes, so "-j" or
// "-s" must come from the link on disk.
INSTANTIATE_TEST_SUITE_P(
    ByKind, RemoveDestinationItemCase,
    ::testing::Values(
        DestinationItemCase{"EmptyDirectory", kAttrDirectory, true, "-d", Counter::FoldersRemoved},
        DestinationItemCase{"FullDirectoryIsCountedBeforeItFails", kAttrDirectory, false, "-d",
                            Counter::FoldersRemoved},
        DestinationItemCase{"File", kAttrNormal, true, "-f", Counter::FilesRemoved},
        DestinationItemCase{"FileSymbolicLink", kAttrReparsePoint, true, "-s", Counter::SymlinksRemoved},
        DestinationItemCase{"Junction", kAttrReparsePoint | kAttrDirectory, true, "-j", Counter::JunctionsRemoved},
        DestinationItemCase{"DirectorySymbolicLink", kAttrReparsePoint | kAttrDirectory | 0x1, true, "-s",
                            Counter::SymlinksRemoved}),
    [](const ::testing::TestParamInfo<DestinationItemCase>& p) { return std::string(p.param.m_Name); });

TEST_P(RemoveDestinationItemCase, RemovesCountsAndLogsByTheEntrysKind) {
  const DestinationItemCase& k = GetParam();
  test::TempDir temp;
  const fs::path item = temp / "item";
  fs::create_directories(temp / "target");
  // The marker bit is not in the mask, so both kinds of directory link, having two bits set, fall
  // to the default branch.
  switch (k.m_Attributes & (kAttrDirectory | kAttrNormal | kAttrReparsePoint)) {
    case kAttrDirectory:
      fs::create_directories(item);
      if (!k.m_Removed) test::WriteBytes(item / "f", "");
      break;
    case kAttrNormal:
      test::WriteBytes(item, "content");
      break;
    case kAttrReparsePoint:
      SKIP_WITHOUT_SYMLINKS();
      test::WriteBytes(temp / "file", "");
      SymlinkTo(temp / "file", item);
      break;
    default:
      SKIP_WITHOUT_SYMLINKS();
      if ((k.m_Attributes & 0x1) != 0) {
        SymlinkTo(temp / "target", item, true);
      } else {
        SKIP_WITHOUT_LINUX_JUNCTIONS();
        SymlinkTo(JunctionTargetText(temp / "target"), item);
      }
  }
  FileInfoContainer c;
  const fs::path logPath = temp / "log";
  Utf16Writer log;
  ASSERT_EQ(Utf16Writer::Open(U16(logPath.string()), Utf16Writer::Form::Text, true, log), kErrSuccess);
  c.m_Log = &log;
  FileInfo existing;
  existing.m_Attributes = k.m_Attributes & ~0x1u;
  CopyStatistics statistics;
  FailureList failures;
  EXPECT_EQ(RemoveDestinationItem(c, ContextOf(c, statistics, failures), U16(item.string()), existing), k.m_Removed);
  (void)log.Close();  // read back below
  EXPECT_EQ(test::Exists(item), !k.m_Removed);
  EXPECT_TRUE(fs::exists(temp / "target"));
  // The line and the counter are expected for the full directory too: they are written before the
  // removal is tried, so a failure does not take them back.
  EXPECT_EQ(test::LogLines(logPath), std::vector<std::string>{std::string(k.m_Line) + " " + item.string()});
  ExpectCounters(statistics, {{k.m_Counter, 1}});
}

TEST_F(MirrorDeleteTest, CancelFinishesTheRangeAndGives1235) {
  fs::create_directories(Src());
  fs::create_directories(Dst());
  test::WriteBytes(Dst() / "a", "a");
  test::WriteBytes(Dst() / "b", "b");
  ProgressChannel channel;
  channel.Cancel();
  // The channel is cancelled before the run starts, yet both files are still removed. The error
  // comes back after their range and stops the links and directories.
  EXPECT_EQ(RemoveExtras(true, true, &channel), kErrRequestAborted);
  // The files range was finished; the later ranges were not started.
  EXPECT_FALSE(fs::exists(Dst() / "a"));
  EXPECT_FALSE(fs::exists(Dst() / "b"));
  // Progress is still reported after the cancel: 105 points for each of the two files, 210 in all.
  EXPECT_EQ(channel.m_PointsDone.load(), 2u * 105u);
  EXPECT_EQ(channel.m_ItemsDone.load(), 2u);
}

}  // namespace
}  // namespace tnv
