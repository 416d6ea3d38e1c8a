// ReplicateReparsePoints on real trees: junctions, symbolic links and mount
// points re-made at the destination, re-aimed into it, deferred to a later
// pass, cropped or spliced, compared in a mirror and re-aimed in place in a
// move. Every result is read back with readlink and stat (stat -L: links
// followed) on the destination, and the log is compared as whole lines.
#include "engine/links/replicate_reparse_points.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/copy/restore_times.h"
#include "tests/engine/tree_operation_fixture.h"
#include "tests/support/mount_guard.h"
#include "tests/support/job_words.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::Inode;
using test::Readlink;

// How Linux spells a junction: "/." and the absolute target.
std::string JunctionText(const fs::path& target) { return "/." + target.string(); }

class ReplicateTest : public test::TreeOperationTest {
 protected:
  void Junction(const fs::path& target, const fs::path& at) { fs::create_symlink(JunctionText(target), at); }
  void Walk(OperationKind kind = kOpSmartCopy) { WalkAndPrepare(kind); }
  // The directories the copy makes before the links.
  // j1 (first in tree order) leads into j2's target through j2 itself.
  void MakeJunctionIntoJunction() {
    fs::create_directories(m_Src / "d" / "sub");
    fs::create_directories(m_Src / "a");
    fs::create_directories(m_Src / "z");
    Junction(m_Src / "d", m_Src / "z" / "j2");
    Junction(m_Src / "z" / "j2" / "sub", m_Src / "a" / "j1");
  }
  void MakeDestinationFolders() {
    fs::create_directories(m_Dst);
    for (auto it = DirStart(); it != End(); ++it) {
      const std::u16string_view path = (*it)->m_Path.View();
      fs::create_directories(m_Dst / U8(path.substr((*it)->m_RootLength + 1)));
    }
  }
  [[nodiscard]] ErrorCode Replicate(OperationKind kind = kOpSmartCopy, ProgressChannel* progress = nullptr) {
    return ReplicateReparsePoints(m_C, ContextOf(m_C, m_Stats, m_Failures, progress), Begin(), LinkStart(), kind);
  }
  // An entry the job would give, for what the walk cannot show.
  void AddEntry(const fs::path& path, std::size_t rootLength, std::uint32_t attributes) {
    FileInfo* e = m_C.NewEntry(U16(path.string()));
    e->m_RootLength = static_cast<std::uint32_t>(rootLength);
    e->m_Attributes = attributes;
    e->m_AnchorIndex = 0;
    m_C.AddEntry(e);
  }
  void Anchor(const fs::path& source, const fs::path& destination) {
    m_C.m_Anchors.Append({U16(source.string()), U16(destination.string()), 0, 0, 0});
  }
  std::string D(const std::string& relative) const { return (m_Dst / relative).string(); }
  std::string S(const std::string& relative) const { return (m_Src / relative).string(); }
  std::uint64_t Count(LinkBlock block, LinkSlot slot) const { return m_Stats.Get(LinkCounter(block, slot)); }
  // Every entry's attribute word, to see that the replication leaves them as
  // they came.
  std::vector<std::uint32_t> AttributeWords() const {
    std::vector<std::uint32_t> words;
    for (const FileInfo* e : m_C.m_Entries) words.push_back(e->m_Attributes);
    return words;
  }
};

TEST_F(ReplicateTest, InnerJunctionIsAimedAtTheCopyOfItsTarget) {
  fs::create_directories(m_Src / "d");
  test::WriteBytes(m_Src / "d" / "f", "x");
  Junction(m_Src / "d", m_Src / "j");
  Walk();
  MakeDestinationFolders();
  const std::vector<std::uint32_t> words = AttributeWords();
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_EQ(Readlink(m_Dst / "j"), JunctionText(m_Dst / "d"));
  EXPECT_EQ(Inode(m_Dst / "j"), Inode(m_Dst / "d"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+j " + D("j")}));
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::Created), 1u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
  EXPECT_EQ(AttributeWords(), words);
}

// j1 (first in tree order) leads into j2's target through j2 itself: it
// waits for the second pass, after j2 exists.
TEST_F(ReplicateTest, JunctionIntoAnotherJunctionWaitsForTheSecondPass) {
  MakeJunctionIntoJunction();
  Walk();
  MakeDestinationFolders();
  ProgressChannel channel;
  ASSERT_EQ(Replicate(kOpSmartCopy, &channel), 0u);
  EXPECT_EQ(Readlink(m_Dst / "z" / "j2"), JunctionText(m_Dst / "d"));
  EXPECT_EQ(Readlink(m_Dst / "a" / "j1"), JunctionText(m_Dst / "z" / "j2" / "sub"));
  EXPECT_EQ(Inode(m_Dst / "a" / "j1"), Inode(m_Dst / "d" / "sub"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+j " + D("z/j2"), "+j " + D("a/j1")}));
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::Created), 2u);
  EXPECT_EQ(channel.m_ItemsDone.load(), 2u);  // one per link, over both passes
}

// A job may carry any attribute word, and Windows sets bits high in it
// (0x10000 on virtual files, 0x20000 on files a ReFS scrubber leaves out).
// The passes keep their own state: a link with such bits still waits for the
// link that makes its target, is then made whole ("+j", not made dangling at
// once), and its word comes out as it went in.
TEST_F(ReplicateTest, HighAttributeBitsNeitherSkipNorMarkThePasses) {
  MakeJunctionIntoJunction();
  Walk();
  MakeDestinationFolders();
  for (auto it = Begin(); it != LinkStart(); ++it) (*it)->m_Attributes |= 0x30000;
  const std::vector<std::uint32_t> words = AttributeWords();
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_EQ(Readlink(m_Dst / "a" / "j1"), JunctionText(m_Dst / "z" / "j2" / "sub"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+j " + D("z/j2"), "+j " + D("a/j1")}));
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::Created), 2u);
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::Dangling), 0u);
  EXPECT_EQ(AttributeWords(), words);
}

TEST_F(ReplicateTest, SymbolicLinkWithoutTargetIsMadeInTheLastPass) {
  fs::create_symlink("nowhere/x", m_Src / "s");
  Walk();
  MakeDestinationFolders();
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_TRUE(test::IsSymlink(m_Dst / "s"));
  EXPECT_EQ(Readlink(m_Dst / "s"), D("nowhere/x"));
  EXPECT_FALSE(test::Exists(m_Dst / "nowhere"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"&s " + D("s")}));
  EXPECT_EQ(Count(LinkBlock::Symlink, LinkSlot::Dangling), 1u);
}

// Outer links: left out without 0x200 and without a pattern, reproduced
// pointing at the same outside place with 0x200 or a matching pattern.
struct OuterCase {
  const char* m_Name;
  std::uint32_t m_Flags;
  const char* m_Pattern;  // or null
  bool m_Out1Made;
  bool m_Out2Made;
};

class OuterLinkTest : public ReplicateTest, public ::testing::WithParamInterface<OuterCase> {};

TEST_P(OuterLinkTest, CropOrSplice) {
  const OuterCase& c = GetParam();
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(outside);
  test::WriteBytes(outside / "f", "o");
  Junction(outside, m_Src / "out1");
  fs::create_symlink(outside / "f", m_Src / "out2");
  test::AddJobFlags(m_C, c.m_Flags);
  if (c.m_Pattern != nullptr) {
    OuterPattern pattern;
    ASSERT_TRUE(OuterPattern::Compile(U16(c.m_Pattern), pattern));
    m_C.m_OuterPatterns.push_back(std::move(pattern));
    m_C.m_OuterPatternText.push_back(U16(c.m_Pattern));
  }
  Walk();
  MakeDestinationFolders();
  ASSERT_EQ(Replicate(), 0u);
  std::vector<std::string> expected;
  if (c.m_Out1Made) {
    EXPECT_EQ(Readlink(m_Dst / "out1"), JunctionText(outside));
    EXPECT_EQ(Inode(m_Dst / "out1"), Inode(outside));
    expected.push_back("+j " + D("out1"));
  } else {
    EXPECT_FALSE(test::Exists(m_Dst / "out1"));
    expected.push_back("#j " + S("out1"));
  }
  if (c.m_Out2Made) {
    EXPECT_EQ(Readlink(m_Dst / "out2"), (outside / "f").string());
    EXPECT_EQ(Inode(m_Dst / "out2"), Inode(outside / "f"));
    expected.push_back("+s " + D("out2"));
  } else {
    EXPECT_FALSE(test::Exists(m_Dst / "out2"));
    expected.push_back("#s " + S("out2"));
  }
  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::Excluded), c.m_Out1Made ? 0u : 1u);
  EXPECT_EQ(Count(LinkBlock::Symlink, LinkSlot::Excluded), c.m_Out2Made ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Outer, OuterLinkTest,
    ::testing::Values(OuterCase{"CroppedWithoutSplice", 0, nullptr, false, false},
                      OuterCase{"SplicedWith0x200", kFlagSplice, nullptr, true, true},
                      OuterCase{"PatternSplicesJustTheJunction", 0, "OUT1$", true, false},
                      OuterCase{"PatternSplicesJustTheSymbolicLink", 0, "/out2$", false, true}),
    [](const ::testing::TestParamInfo<OuterCase>& param) { return std::string(param.param.m_Name); });

TEST_F(ReplicateTest, OuterLinkThatIsASourceRootIsCroppedEvenWith0x200) {
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(outside);
  const fs::path rootLink = m_Temp / "rootlink";
  Junction(outside, rootLink);
  test::AddJobFlags(m_C, kFlagSplice);
  Anchor(rootLink, m_Dst);
  AddEntry(rootLink, rootLink.string().size(), kAttrReparsePoint | kAttrDirectory);
  ASSERT_GE(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  ASSERT_EQ(Replicate(), 0u);
  // The anchor switch makes the destination root first, as for every link.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+d " + m_Dst.string(), "#j " + rootLink.string()}));
  EXPECT_FALSE(test::IsSymlink(m_Dst));
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::Excluded), 1u);
}

// On Linux an unknown kind of reparse point is an entry whose link cannot be
// read: a plain directory that the job calls a reparse point.
TEST_F(ReplicateTest, UnknownKindGivesOneRecordWith4393) {
  fs::create_directories(m_Src / "plain");
  Anchor(m_Src, m_Dst);
  AddEntry(m_Src / "plain", m_Src.string().size(), kAttrReparsePoint | kAttrDirectory);
  ASSERT_GE(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  ASSERT_EQ(Replicate(), 0u);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailUnknownReparse);
  EXPECT_EQ(m_Failures[0].m_Error, 4393u);
  EXPECT_EQ(U8(m_Failures[0].m_Path), S("plain"));
  EXPECT_EQ(m_Stats.Get(Counter::ReparseCreateFailed), 1u);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_FALSE(test::Exists(m_Dst / "plain"));
}

// With 0x4000 a link keeps its form: relative stays relative, absolute stays
// absolute; without it (and without 0x2) both are made absolute.
struct FormCase {
  const char* m_Name;
  std::uint32_t m_Flags;
  bool m_RelativeStays;
  bool m_AbsoluteBecomesRelative;
};

class LinkFormTest : public ReplicateTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(LinkFormTest, RelativeAndAbsoluteSymbolicLinks) {
  const FormCase& c = GetParam();
  fs::create_directories(m_Src / "d");
  test::WriteBytes(m_Src / "d" / "f", "x");
  fs::create_symlink("d/f", m_Src / "rel");
  fs::create_symlink(m_Src / "d" / "f", m_Src / "abs");
  test::AddJobFlags(m_C, c.m_Flags);
  Walk();
  MakeDestinationFolders();
  test::WriteBytes(m_Dst / "d" / "f", "x");  // the copy of the files, made before the links
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_EQ(Readlink(m_Dst / "rel"), c.m_RelativeStays ? "d/f" : D("d/f"));
  EXPECT_EQ(Readlink(m_Dst / "abs"), c.m_AbsoluteBecomesRelative ? "d/f" : D("d/f"));
  EXPECT_EQ(Inode(m_Dst / "rel"), Inode(m_Dst / "d" / "f"));
  EXPECT_EQ(Inode(m_Dst / "abs"), Inode(m_Dst / "d" / "f"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+s " + D("abs"), "+s " + D("rel")}));
}

INSTANTIATE_TEST_SUITE_P(Forms, LinkFormTest,
                         ::testing::Values(FormCase{"KeptWith0x4000", kFlagKeepRelativeness, true, false},
                                           FormCase{"KeptWith0x4000Over0x2", kFlagKeepRelativeness | kFlagRelativeSymlinks,
                                                    true, false},
                                           FormCase{"AllRelativeWith0x2", kFlagRelativeSymlinks, true, true},
                                           FormCase{"AllAbsoluteWithout", 0, false, false}),
                         [](const ::testing::TestParamInfo<FormCase>& param) { return std::string(param.param.m_Name); });

// A mirror copy leaves a link alone that the destination holds unchanged and
// makes a changed one again.
TEST_F(ReplicateTest, MirrorLeavesUnchangedLinksAndRemakesChangedOnes) {
  fs::create_directories(m_Src / "d");
  test::WriteBytes(m_Src / "d" / "f", "x");
  test::WriteBytes(m_Src / "d" / "g", "y");
  Junction(m_Src / "d", m_Src / "j");
  fs::create_symlink("d/f", m_Src / "s");
  fs::create_symlink("d/g", m_Src / "t");
  Walk();
  MakeDestinationFolders();
  test::WriteBytes(m_Dst / "d" / "f", "x");
  test::WriteBytes(m_Dst / "d" / "g", "y");
  ASSERT_EQ(Replicate(), 0u);
  // The copy's last step gives the links their source times.
  ASSERT_EQ(RestoreTimes(m_C, Begin(), LinkStart(), nullptr, kOpSmartCopy), 0u);
  const auto lino = [](const fs::path& p) { struct stat st {}; ::lstat(p.c_str(), &st); return st.st_ino; };
  const ino_t jBefore = lino(m_Dst / "j");
  const ino_t tBefore = lino(m_Dst / "t");

  // The source's symbolic link now leads elsewhere (and is newer).
  fs::remove(m_Src / "s");
  fs::create_symlink("d/g", m_Src / "s");
  test::SetMTimeNs(m_Src / "s", 1600000000LL * 1000000000LL);
  FileInfoContainer source;
  FileInfoContainer reference;
  WalkAndPrepare({{m_Src, m_Dst}}, kOpMirrorCopy, &source);
  WalkAndPrepare({{m_Dst, m_Src}}, kOpMirrorDelete, &reference);
  BuildPathIndex(reference);
  source.m_Reference = &reference;
  source.m_Log = &m_LogFile;
  ClearLog();
  CopyStatistics stats;
  ASSERT_EQ(ReplicateReparsePoints(source, ContextOf(source, stats, m_Failures), source.m_Entries.begin(),
                                   source.m_Entries.begin() + static_cast<std::ptrdiff_t>(source.m_LinkStart),
                                   kOpMirrorCopy),
            0u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"=j " + D("j"), "+s " + D("s"), "=s " + D("t")}));
  EXPECT_EQ(lino(m_Dst / "j"), jBefore);  // not touched
  EXPECT_EQ(lino(m_Dst / "t"), tBefore);
  EXPECT_EQ(Readlink(m_Dst / "t"), D("d/g"));
  EXPECT_EQ(Readlink(m_Dst / "s"), D("d/g"));
  EXPECT_EQ(Inode(m_Dst / "s"), Inode(m_Dst / "d" / "g"));
  EXPECT_EQ(stats.Get(LinkCounter(LinkBlock::Junction, LinkSlot::Present)), 1u);
  EXPECT_EQ(stats.Get(LinkCounter(LinkBlock::Symlink, LinkSlot::Present)), 1u);
  EXPECT_EQ(stats.Get(LinkCounter(LinkBlock::Symlink, LinkSlot::Created)), 1u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
}

// The mirror compares a link's whole attribute word with its destination
// twin's: with bits high in both words, a link that waits for another one's
// target and the one it waits for are both found as they should be.
TEST_F(ReplicateTest, MirrorFindsLinksWithHighAttributeBitsEqual) {
  MakeJunctionIntoJunction();
  Walk();
  MakeDestinationFolders();
  ASSERT_EQ(Replicate(), 0u);
  ASSERT_EQ(RestoreTimes(m_C, Begin(), LinkStart(), nullptr, kOpSmartCopy), 0u);

  FileInfoContainer source;
  FileInfoContainer reference;
  WalkAndPrepare({{m_Src, m_Dst}}, kOpMirrorCopy, &source);
  WalkAndPrepare({{m_Dst, m_Src}}, kOpMirrorDelete, &reference);
  for (FileInfoContainer* side : {&source, &reference})
    for (std::size_t i = 0; i < side->m_LinkStart; ++i) side->m_Entries[i]->m_Attributes |= 0x30000;
  BuildPathIndex(reference);
  source.m_Reference = &reference;
  source.m_Log = &m_LogFile;
  ClearLog();
  std::vector<std::uint32_t> words;
  for (const FileInfo* e : source.m_Entries) words.push_back(e->m_Attributes);
  CopyStatistics stats;
  ASSERT_EQ(ReplicateReparsePoints(source, ContextOf(source, stats, m_Failures), source.m_Entries.begin(),
                                   source.m_Entries.begin() + static_cast<std::ptrdiff_t>(source.m_LinkStart),
                                   kOpMirrorCopy),
            0u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"=j " + D("a/j1"), "=j " + D("z/j2")}));
  EXPECT_EQ(stats.Get(LinkCounter(LinkBlock::Junction, LinkSlot::Present)), 2u);
  std::vector<std::uint32_t> after;
  for (const FileInfo* e : source.m_Entries) after.push_back(e->m_Attributes);
  EXPECT_EQ(after, words);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
}

// In a move the trees are already at their new place; links that lead into
// the old place are re-aimed where they are.
TEST_F(ReplicateTest, MoveReaimsInnerLinksInPlace) {
  const fs::path old = m_Temp / "old";
  fs::create_directories(m_Src / "d");
  test::WriteBytes(m_Src / "d" / "f", "x");
  Junction(old / "d", m_Src / "j");
  fs::create_symlink(old / "d" / "f", m_Src / "s");
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(outside);
  Junction(outside, m_Src / "out");
  WalkAndPrepare({{m_Src, m_Src}}, kOpSmartMove);
  m_C.m_Anchors[0].m_Source = U16(old.string());  // the job names the old place as the source
  ASSERT_EQ(Replicate(kOpSmartMove), 0u);
  EXPECT_EQ(Readlink(m_Src / "j"), JunctionText(m_Src / "d"));
  EXPECT_EQ(Readlink(m_Src / "s"), S("d/f"));
  EXPECT_EQ(Inode(m_Src / "s"), Inode(m_Src / "d" / "f"));
  EXPECT_EQ(Readlink(m_Src / "out"), JunctionText(outside));  // outer links stay
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+j " + S("j"), "+s " + S("s")}));
  EXPECT_FALSE(test::Exists(m_Dst));
}

// A move re-makes each inner symbolic link where it is. In backup mode the
// re-made link keeps the owner and group of the link it replaces; without
// it, the link belongs to whoever ran the move, as any new link does. Owners
// are read back with lstat.
struct MoveOwnerCase {
  const char* m_Name;
  bool m_BackupMode;
};

class MoveOwnerTest : public ReplicateTest, public testing::WithParamInterface<MoveOwnerCase> {};

TEST_P(MoveOwnerTest, ReaimedLinksOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link another owner (lchown) needs root";
  constexpr uid_t kOwner = 4242;
  constexpr gid_t kGroup = 4343;
  const fs::path old = m_Temp / "old";
  fs::create_directories(m_Src / "d");
  test::WriteBytes(m_Src / "d" / "f", "x");
  fs::create_symlink(old / "d" / "f", m_Src / "file-link");  // a file link
  fs::create_symlink(old / "d", m_Src / "dir-link");         // a directory link
  for (const char* name : {"file-link", "dir-link"})
    ASSERT_EQ(::lchown((m_Src / name).c_str(), kOwner, kGroup), 0) << name << ": " << std::strerror(errno);
  WalkAndPrepare({{m_Src, m_Src}}, kOpSmartMove);
  m_C.m_Anchors[0].m_Source = U16(old.string());  // the job names the old place as the source
  if (GetParam().m_BackupMode) test::AddJobFlags(m_C, kFlagBackupMode);
  ASSERT_EQ(Replicate(kOpSmartMove), 0u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();

  EXPECT_EQ(Readlink(m_Src / "file-link"), S("d/f"));
  EXPECT_EQ(Readlink(m_Src / "dir-link"), S("d"));
  for (const char* name : {"file-link", "dir-link"}) {
    struct stat st {};
    ASSERT_EQ(::lstat((m_Src / name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    if (GetParam().m_BackupMode) {
      EXPECT_EQ(st.st_uid, kOwner) << name;
      EXPECT_EQ(st.st_gid, kGroup) << name;
    } else {
      EXPECT_EQ(st.st_uid, ::geteuid()) << name;
      EXPECT_EQ(st.st_gid, ::getegid()) << name;
    }
  }
  std::vector<std::string> lines = LogLines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"+s " + S("dir-link"), "+s " + S("file-link")}));
}

INSTANTIATE_TEST_SUITE_P(Modes, MoveOwnerTest,
                         testing::Values(MoveOwnerCase{"BackupModeKeepsTheOwner", true},
                                         MoveOwnerCase{"WithoutBackupModeTheMoverOwnsTheLink", false}),
                         [](const testing::TestParamInfo<MoveOwnerCase>& row) { return std::string(row.param.m_Name); });

TEST_F(ReplicateTest, RootThatCannotBeMadeFailsTheLinksBelowIt) {
  fs::create_directories(m_Src / "d");
  Junction(m_Src / "d", m_Src / "j");
  test::WriteBytes(m_Temp / "plain", "a file where a folder should be");
  m_Dst = m_Temp / "plain" / "dst";
  Walk();
  ASSERT_EQ(Replicate(), 0u);
  ASSERT_EQ(m_Failures.size(), 2u) << FailureText();
  EXPECT_EQ(m_Failures[0].m_Kind, kFailCreateDirectory);
  EXPECT_EQ(U8(m_Failures[0].m_Path), m_Dst.string());
  // Its target never appears, and the final pass cannot make it either.
  EXPECT_EQ(m_Failures[1].m_Kind, kFailFinalJunction);
  EXPECT_EQ(U8(m_Failures[1].m_Path), (m_Dst / "j").string());
  EXPECT_NE(m_Failures[1].m_Error, 0u);
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::CreateFailed), 1u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ReplicateTest, CancelLeavesTheLinksUnmade) {
  fs::create_directories(m_Src / "d");
  Junction(m_Src / "d", m_Src / "j");
  Walk();
  MakeDestinationFolders();
  ProgressChannel channel;
  channel.Cancel();
  const std::vector<std::uint32_t> words = AttributeWords();
  EXPECT_EQ(Replicate(kOpSmartCopy, &channel), kErrRequestAborted);
  EXPECT_FALSE(test::Exists(m_Dst / "j"));
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(AttributeWords(), words);
}

// Mount points: bind mounts of a volume, made only by a process that may
// mount. The source's mount point leads to a volume outside the tree.
class MountPointReplicateTest : public ReplicateTest {
 protected:
  void SetUp() override {
    ReplicateTest::SetUp();
    m_Volume = m_Temp / "vol";
    std::string why;
    if (!test::MountTmpfs(m_Volume, why)) GTEST_SKIP() << why;
    test::WriteBytes(m_Volume / "v", "on the volume");
    fs::create_directories(m_Src / "mp");
    if (::mount(m_Volume.c_str(), (m_Src / "mp").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "cannot bind-mount: " << std::strerror(errno);
    }
    Anchor(m_Src, m_Dst);
    AddEntry(m_Src / "mp", m_Src.string().size(), kAttrReparsePoint | kAttrDirectory);
    ASSERT_GE(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
    fs::create_directories(m_Dst);
  }
  fs::path m_Volume;
  test::MountCleanup m_Mounts{m_Temp.Path()};
};

TEST_F(MountPointReplicateTest, OuterMountPointIsCroppedWithoutSplice) {
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"#m " + S("mp")}));
  EXPECT_FALSE(test::Exists(m_Dst / "mp"));
  EXPECT_EQ(Count(LinkBlock::MountPoint, LinkSlot::Excluded), 1u);
}

TEST_F(MountPointReplicateTest, SplicedMountPointMountsTheSameVolume) {
  test::AddJobFlags(m_C, kFlagSplice);
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+m " + D("mp")}));
  struct stat made {};
  struct stat volume {};
  ASSERT_EQ(::stat((m_Dst / "mp").c_str(), &made), 0);
  ASSERT_EQ(::stat(m_Volume.c_str(), &volume), 0);
  EXPECT_EQ(made.st_dev, volume.st_dev);
  EXPECT_EQ(test::ReadBytes(m_Dst / "mp" / "v"), "on the volume");
  EXPECT_EQ(Count(LinkBlock::MountPoint, LinkSlot::Created), 1u);

  // Made again: it is there already.
  ClearLog();
  m_Failures.clear();
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"=m " + D("mp")}));
}

// From the walk on: a bind mount inside the tree comes to the replication as
// a mount point (here of a volume outside the trees, so it is left out), and
// a dangling junction as a junction, made in the last pass.
TEST_F(ReplicateTest, WalkedBindMountAndDanglingJunction) {
  test::MountCleanup mounts(m_Temp.Path());
  const fs::path volume = m_Temp / "vol";
  std::string why;
  if (!test::MountTmpfs(volume, why)) GTEST_SKIP() << why;
  fs::create_directories(m_Src / "mp");
  if (::mount(volume.c_str(), (m_Src / "mp").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount: " << std::strerror(errno);
  }
  Junction(m_Src / "gone", m_Src / "dj");
  Walk();
  ASSERT_EQ(LinkStart() - Begin(), 2);
  MakeDestinationFolders();
  ASSERT_EQ(Replicate(), 0u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"#m " + S("mp"), "&j " + D("dj")}));
  EXPECT_EQ(Readlink(m_Dst / "dj"), JunctionText(m_Dst / "gone"));
  EXPECT_FALSE(test::Exists(m_Dst / "mp"));
  EXPECT_EQ(Count(LinkBlock::Junction, LinkSlot::Dangling), 1u);
  EXPECT_EQ(Count(LinkBlock::MountPoint, LinkSlot::Excluded), 1u);
  EXPECT_TRUE(m_Failures.empty()) << FailureText();
}

}  // namespace
}  // namespace tnv
