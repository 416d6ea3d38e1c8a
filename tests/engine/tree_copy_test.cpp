// The tree copy end to end on real trees: a container walked from a source
// tree is prepared and copied as a worker does it, and the destination is
// checked with lstat alone, the log line by line and the statistics counter
// by counter.
#include "engine/copy/tree_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/file_names.h"
#include "platform/text.h"
#include "tests/engine/tree_run_support.h"
#include "tests/support/wine.h"
#include "tests/support/job_words.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::ExpectCounters;
using test::LogLines;
using test::Sorted;
using test::TestAnchor;

void SetMtime(const fs::path& path, std::int64_t seconds, long nanoseconds = 0) {
  ASSERT_FALSE(test::SetTimesNs(path, seconds * 1'000'000'000 + nanoseconds)) << path;
}

test::FileId ItemId(const fs::path& path) { return test::QueryItem(path, test::Follow::No).m_Id; }

void HardLink(const fs::path& existing, const fs::path& link) {
  ASSERT_FALSE(test::MakeHardLink(existing, link)) << link;
}

class TreeCopyTest : public ::testing::Test {
 protected:
  fs::path Src() const { return m_Temp / "src"; }
  fs::path Dst() const { return m_Temp / "dst"; }
  // A destination path as the log writes it, from a name written with '/'.
  std::string D(const std::string& relative) const { return (Dst() / fs::path(relative).make_preferred()).string(); }

  // Walks the anchors' sources into `c` and prepares it for `kind`.
  void Fill(FileInfoContainer& c, const std::vector<AnchorPath>& anchors, OperationKind kind) {
    CopyStatistics walkStatistics;
    FailureList walkFailures;
    ASSERT_EQ(Enumerate(c, anchors, walkStatistics, walkFailures, nullptr), kErrSuccess);
    ASSERT_EQ(Prepare(c, kind, walkStatistics), 0);
  }
  // The destination as the reference of a two-sided pass.
  void FillReference(FileInfoContainer& reference, const std::vector<AnchorPath>& anchors) {
    Fill(reference, anchors, kOpMirrorDelete);
    BuildPathIndex(reference);
  }

  // The copy steps of a worker: the roots, the directories, the groups. The
  // log of this run is read into m_Lines.
  [[nodiscard]] ErrorCode Copy(FileInfoContainer& c, OperationKind kind, ProgressChannel* channel = nullptr,
                 ProgressRoutine progress = CopyProgress) {
    const fs::path logPath = m_Temp / ("log" + std::to_string(++m_Runs));
    Utf16Writer log;
    EXPECT_EQ(Utf16Writer::Open(U16(logPath.string()), Utf16Writer::Form::Text, true, log), kErrSuccess);
    c.m_Log = &log;
    auto& e = c.m_Entries;
    const auto dirs = e.begin() + static_cast<std::ptrdiff_t>(c.m_DirStart);
    const auto files = e.begin() + static_cast<std::ptrdiff_t>(c.m_LinkStart);
    const OperationContext op = ContextOf(c, *m_Stats, m_Failures, channel);
    ErrorCode result = CopyDirectories(c, op, c.m_Roots.begin(), c.m_Roots.end(), kind);
    if (result == kErrSuccess) result = CopyDirectories(c, op, dirs, e.end(), kind);
    if (result == kErrSuccess) result = CopyGroups(c, op, files, dirs, kind, progress);
    (void)log.Close();  // the lines are read back below
    c.m_Log = nullptr;
    m_Lines = LogLines(logPath);
    return result;
  }

  // Lines of the log that are about files (every code but "+d" and "=d").
  std::vector<std::string> FileLines() const {
    std::vector<std::string> out;
    for (const std::string& line : m_Lines)
      if (line.rfind("+d ", 0) != 0 && line.rfind("=d ", 0) != 0) out.push_back(line);
    return out;
  }

  // A fresh record and list for the next run.
  void Reset() {
    m_Stats = std::make_unique<CopyStatistics>();
    m_Failures.clear();
  }

  test::TempDir m_Temp;
  std::unique_ptr<CopyStatistics> m_Stats = std::make_unique<CopyStatistics>();
  FailureList m_Failures;
  std::vector<std::string> m_Lines;
  int m_Runs = 0;
};

// src: a, b and sub/c are one file; p is a file of its own with mode 0750.
void MakeGroupTree(const fs::path& src) {
  fs::create_directories(src / "sub");
  test::WriteBytes(src / "a", "group content");
  HardLink(src / "a", src / "b");
  HardLink(src / "a", src / "sub" / "c");
  test::WriteBytes(src / "p", "plain");
  fs::permissions(src / "p", fs::perms(0750));
  fs::permissions(src / "sub", fs::perms(0710));
  SetMtime(src / "a", 1'600'000'000, 123'456'700);
  SetMtime(src / "p", 1'500'000'000);
}

TEST_F(TreeCopyTest, GroupOfThreeNamesIsCopiedOnceAndLinkedTwice) {
  MakeGroupTree(Src());
  FileInfoContainer c;
  Fill(c, {TestAnchor(Src(), Dst())}, kOpSmartCopy);
  ASSERT_EQ(Copy(c, kOpSmartCopy), kErrSuccess);

  test::ExpectSameTree(Src(), Dst());
  EXPECT_TRUE(m_Failures.empty());
  // The root is made by the anchor switch, then found present as the root entry.
  std::vector<std::string> dirLines(m_Lines.begin(), m_Lines.begin() + 3);
  EXPECT_EQ(dirLines, (std::vector<std::string>{"+d " + Dst().string(), "=d " + Dst().string(), "+d " + D("sub")}));
  // Which of the three names is copied is the sort's choice; one is copied,
  // the others are linked to it.
  std::vector<std::string> groupLines;
  for (const std::string& line : FileLines())
    if (line != "+f " + D("p")) groupLines.push_back(line);
  ASSERT_EQ(groupLines.size(), 3u);
  EXPECT_EQ(groupLines[0].substr(0, 3), "+f ");
  EXPECT_EQ(groupLines[1].substr(0, 3), "*h ");
  EXPECT_EQ(groupLines[2].substr(0, 3), "*h ");
  std::set<std::string> names;
  for (const std::string& line : groupLines) names.insert(line.substr(3));
  EXPECT_EQ(names, (std::set<std::string>{D("a"), D("b"), D("sub/c")}));
  EXPECT_EQ(FileLines().size(), 4u);
  ExpectCounters(*m_Stats, {{Counter::FoldersCreated, 2},
                           {Counter::FoldersPresent, 1},
                           {Counter::FilesCopied, 2},
                           {Counter::BytesCopied, 13 + 5},
                           {Counter::FilesLinked, 2},
                           {Counter::BytesLinked, 2 * 13}});
}

TEST_F(TreeCopyTest, SameCopyAgainFindsEverythingPresentAndChangesNoInode) {
  MakeGroupTree(Src());
  {
    FileInfoContainer first;
    Fill(first, {TestAnchor(Src(), Dst())}, kOpSmartCopy);
    ASSERT_EQ(Copy(first, kOpSmartCopy), kErrSuccess);
  }
  const auto before = test::Scan(Dst());
  Reset();
  FileInfoContainer again;
  Fill(again, {TestAnchor(Src(), Dst())}, kOpSmartCopy);
  ASSERT_EQ(Copy(again, kOpSmartCopy), kErrSuccess);

  const auto after = test::Scan(Dst());
  for (const auto& [name, item] : before) EXPECT_EQ(after.at(name).m_Inode, item.m_Inode) << name;
  test::ExpectSameTree(Src(), Dst());
  std::vector<std::string> groupLines;
  for (const std::string& line : FileLines())
    if (line != "=f " + D("p")) groupLines.push_back(line);
  ASSERT_EQ(groupLines.size(), 3u);
  EXPECT_EQ(groupLines[0].substr(0, 3), "=f ");
  EXPECT_EQ(groupLines[1].substr(0, 3), "=h ");
  EXPECT_EQ(groupLines[2].substr(0, 3), "=h ");
  // The root is found present by the anchor switch of each directory pass
  // (the root was not made in this run) and as the root entry.
  const std::string root = "=d " + Dst().string();
  EXPECT_EQ(std::vector<std::string>(m_Lines.begin(), m_Lines.begin() + 4),
            (std::vector<std::string>{root, root, root, "=d " + D("sub")}));
  EXPECT_EQ(m_Lines.size(), 8u);
  ExpectCounters(*m_Stats, {{Counter::FoldersPresent, 4},
                           {Counter::FilesUnchanged, 2},
                           {Counter::BytesUnchanged, 13 + 5},
                           {Counter::FilesLinkPresent, 2},
                           {Counter::BytesLinkPresent, 2 * 13}});
}

// The first copy of a two-sided pass: the destination as it is now.
class MirrorCopyTest : public TreeCopyTest {
 protected:
  ErrorCode MirrorCopy(const std::vector<AnchorPath>& anchors, const std::vector<AnchorPath>& referenceAnchors,
                       std::uint32_t flags2 = 0, std::uint32_t maxLinks = 1023) {
    m_Source = std::make_unique<FileInfoContainer>();
    m_Reference = std::make_unique<FileInfoContainer>();
    FillReference(*m_Reference, referenceAnchors);
    test::AddJobFlags(*m_Source, 0, flags2);
    m_Source->m_MaxLinks = maxLinks;
    Fill(*m_Source, anchors, kOpMirrorCopy);
    m_Source->m_Reference = m_Reference.get();
    return Copy(*m_Source, kOpMirrorCopy);
  }
  void FirstCopy() {
    FileInfoContainer first;
    Fill(first, {TestAnchor(Src(), Dst())}, kOpSmartCopy);
    ASSERT_EQ(Copy(first, kOpSmartCopy), kErrSuccess);
    Reset();
  }

  std::unique_ptr<FileInfoContainer> m_Source;
  std::unique_ptr<FileInfoContainer> m_Reference;
};

TEST_F(MirrorCopyTest, FileWhoseSizeChangedButNotItsTimeIsCopiedAgain) {
  fs::create_directories(Src());
  test::WriteBytes(Src() / "same", "same");
  test::WriteBytes(Src() / "grown", "short");
  SetMtime(Src() / "same", 1'400'000'000);
  SetMtime(Src() / "grown", 1'400'000'000);
  FirstCopy();
  test::WriteBytes(Src() / "grown", "much longer now");
  SetMtime(Src() / "grown", 1'400'000'000);

  ASSERT_EQ(MirrorCopy({TestAnchor(Src(), Dst())}, {TestAnchor(Dst(), Src())}), kErrSuccess);
  test::ExpectSameTree(Src(), Dst());
  EXPECT_EQ(Sorted(m_Lines), Sorted({"=d " + Dst().string(), "+f " + D("grown"), "=f " + D("same")}));
  ExpectCounters(*m_Stats, {{Counter::FoldersPresent, 1},
                           {Counter::FilesCopied, 1},
                           {Counter::BytesCopied, 15},
                           {Counter::FilesUnchanged, 1},
                           {Counter::BytesUnchanged, 4}});
}

TEST_F(MirrorCopyTest, DirectoryWhoseTimeChangedIsStillPresent) {
  fs::create_directories(Src() / "d");
  FirstCopy();
  SetMtime(Src() / "d", 1'300'000'000);
  ASSERT_EQ(MirrorCopy({TestAnchor(Src(), Dst())}, {TestAnchor(Dst(), Src())}), kErrSuccess);
  EXPECT_EQ(Sorted(m_Lines), Sorted({"=d " + Dst().string(), "=d " + D("d")}));
}

TEST_F(MirrorCopyTest, ItemThatDiffersOnlyInTheCompressedBitIsKept) {
  fs::create_directories(Src() / "d");
  test::WriteBytes(Src() / "f", "content");
  FirstCopy();
  const test::FileId inode = ItemId(Dst() / "f");
  auto reference = std::make_unique<FileInfoContainer>();
  FillReference(*reference, {TestAnchor(Dst(), Src())});
  // The destination's items read as compressed (a file system that
  // compresses gives that bit; ext4 and tmpfs do not).
  for (FileInfo* e : reference->m_Entries) e->m_Attributes |= kAttrCompressed;
  FileInfoContainer source;
  Fill(source, {TestAnchor(Src(), Dst())}, kOpMirrorCopy);
  source.m_Reference = reference.get();
  ASSERT_EQ(Copy(source, kOpMirrorCopy), kErrSuccess);
  EXPECT_EQ(Sorted(m_Lines), Sorted({"=d " + Dst().string(), "=d " + D("d"), "=f " + D("f")}));
  EXPECT_EQ(ItemId(Dst() / "f"), inode);
  EXPECT_EQ(m_Stats->Get(Counter::FilesUnchanged), 1u);
  EXPECT_EQ(m_Stats->Get(Counter::FoldersPresent), 2u);
  EXPECT_EQ(m_Stats->Get(Counter::FilesRemoved), 0u);
}

// A folder with content stands where a file must go: the copy cannot clear
// it, and the file that is counted as failed has its failure line.
TEST_F(MirrorCopyTest, FileBlockedByAFolderThatStaysHasItsFailureLine) {
  fs::create_directories(Src());
  test::WriteBytes(Src() / "a.txt", "new");
  fs::create_directories(Dst() / "a.txt");
  test::WriteBytes(Dst() / "a.txt" / "keep.txt", "mine");
  ASSERT_EQ(MirrorCopy({TestAnchor(Src(), Dst())}, {TestAnchor(Dst(), Src())}), kErrSuccess);
  EXPECT_EQ(test::ReadBytes(Dst() / "a.txt" / "keep.txt"), "mine");
  EXPECT_EQ(m_Stats->Get(Counter::FilesFailed), 1u);
  EXPECT_EQ(m_Stats->Get(Counter::BytesFailed), 3u);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailRemoveOldFile);
  EXPECT_EQ(U8(m_Failures[0].m_Path), D("a.txt"));
  EXPECT_EQ(m_Failures[0].m_Error, kErrFileExists);
}

TEST_F(MirrorCopyTest, TempvaultKeepsUnchangedLinksAndGivesChangedFilesAFreshCopy) {
  // The previous backup, and the new one cloned from it with hard links.
  const fs::path prev = m_Temp / "prev";
  const fs::path next = m_Temp / "next";
  fs::create_directories(Src());
  fs::create_directories(prev);
  fs::create_directories(next);
  test::WriteBytes(Src() / "kept", "unchanged");
  test::WriteBytes(Src() / "edited", "new text");
  test::WriteBytes(prev / "kept", "unchanged");
  test::WriteBytes(prev / "edited", "old text");
  SetMtime(Src() / "kept", 1'200'000'000);
  SetMtime(prev / "kept", 1'200'000'000);
  SetMtime(prev / "edited", 1'100'000'000);
  SetMtime(Src() / "edited", 1'250'000'000);
  HardLink(prev / "kept", next / "kept");
  HardLink(prev / "edited", next / "edited");

  // The reference: the previous backup's entries re-rooted onto the new one.
  auto reference = std::make_unique<FileInfoContainer>();
  Fill(*reference, {TestAnchor(prev, Src())}, kOpMirrorDelete);
  Rebase(*reference, test::LongForm(next), {TestAnchor(next, Src())});
  FileInfoContainer source;
  Fill(source, {TestAnchor(Src(), next)}, kOpMirrorCopy);
  source.m_Reference = reference.get();
  ASSERT_EQ(Copy(source, kOpMirrorCopy), kErrSuccess);

  EXPECT_EQ(Sorted(m_Lines), Sorted({"=d " + next.string(), "+f " + (next / "edited").string(),
                                     "=f " + (next / "kept").string()}));
  EXPECT_EQ(ItemId(next / "kept"), ItemId(prev / "kept"));
  EXPECT_NE(ItemId(next / "edited"), ItemId(prev / "edited"));
  EXPECT_EQ(test::ReadBytes(next / "edited"), "new text");
  EXPECT_EQ(test::ReadBytes(prev / "edited"), "old text");
  test::ExpectSameTree(Src(), next);
  ExpectCounters(*m_Stats, {{Counter::FoldersPresent, 1},
                           {Counter::FilesCopied, 1},
                           {Counter::BytesCopied, 8},
                           {Counter::FilesUnchanged, 1},
                           {Counter::BytesUnchanged, 9}});
}

TEST_F(MirrorCopyTest, UnchangedFirstNameWithNewNamesIsMarkedOnceBeforeItsFirstLink) {
  // Two anchors order the group: the name under anchor 0 is the first.
  const fs::path src2 = m_Temp / "src2";
  const fs::path dst2 = m_Temp / "dst2";
  fs::create_directories(Src());
  fs::create_directories(src2);
  test::WriteBytes(Src() / "a", "shared");
  FirstCopy();
  HardLink(Src() / "a", src2 / "b");
  HardLink(Src() / "a", src2 / "c");

  ASSERT_EQ(MirrorCopy({TestAnchor(Src(), Dst()), TestAnchor(src2, dst2)}, {TestAnchor(Dst(), Src())}),
            kErrSuccess);
  const std::vector<std::string> expected{"=f " + D("a"), ".f " + D("a"), "*h " + (dst2 / "b").string(),
                                          "*h " + (dst2 / "c").string()};
  std::vector<std::string> lines = FileLines();
  // b and c come in the sort's order.
  if (lines.size() == 4 && lines[2] > lines[3]) std::swap(lines[2], lines[3]);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(ItemId(dst2 / "b"), ItemId(Dst() / "a"));
  EXPECT_EQ(ItemId(dst2 / "c"), ItemId(Dst() / "a"));
  EXPECT_EQ(m_Stats->Get(Counter::FilesLinked), 2u);
  EXPECT_EQ(m_Stats->Get(Counter::FilesUnchanged), 1u);
}

TEST_F(MirrorCopyTest, RelinkingMakesEveryKnownNameOfTheDestinationFileANameOfTheSource) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "Wine has no FindFirstFileNameW: relinking lists a file's names";
  fs::create_directories(Src());
  test::WriteBytes(Src() / "s", "same bytes");
  SetMtime(Src() / "s", 1'234'567'890);
  FirstCopy();
  HardLink(Dst() / "s", Dst() / "s2");  // another name of the destination file
  ASSERT_NE(ItemId(Dst() / "s"), ItemId(Src() / "s"));

  ASSERT_EQ(MirrorCopy({TestAnchor(Src(), Dst())}, {TestAnchor(Dst(), Src())}, kFlags2Relink), kErrSuccess);
  EXPECT_EQ(FileLines(), std::vector<std::string>{"\u00b0f " + D("s")});
  EXPECT_EQ(ItemId(Dst() / "s"), ItemId(Src() / "s"));
  EXPECT_EQ(ItemId(Dst() / "s2"), ItemId(Src() / "s"));
  EXPECT_TRUE(m_Failures.empty()) << test::DescribeFailures(m_Failures);
  ExpectCounters(*m_Stats, {{Counter::FoldersPresent, 1}, {Counter::FilesLinked, 2}, {Counter::BytesLinked, 20}});

  // Once more: the destination is the source file already.
  Reset();
  ASSERT_EQ(MirrorCopy({TestAnchor(Src(), Dst())}, {TestAnchor(Dst(), Src())}, kFlags2Relink), kErrSuccess);
  EXPECT_EQ(FileLines(), std::vector<std::string>{"\u00b0=f " + D("s")});
}

TEST_F(MirrorCopyTest, RelinkingThatWouldReachTheLinkLimitIsLeftOut) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "Wine has no FindFirstFileNameW: relinking lists a file's names";
  fs::create_directories(Src());
  test::WriteBytes(Src() / "s", "same bytes");
  SetMtime(Src() / "s", 1'234'567'890);
  FirstCopy();
  HardLink(Dst() / "s", Dst() / "s2");
  const test::FileId inode = ItemId(Dst() / "s");
  // One source name and two destination names reach a limit of three.
  ASSERT_EQ(MirrorCopy({TestAnchor(Src(), Dst())}, {TestAnchor(Dst(), Src())}, kFlags2Relink, 3), kErrSuccess);
  EXPECT_EQ(FileLines(), std::vector<std::string>{"\u00b0~f " + D("s")});
  EXPECT_EQ(ItemId(Dst() / "s"), inode);
  EXPECT_EQ(ItemId(Dst() / "s2"), inode);
  ExpectCounters(*m_Stats, {{Counter::FoldersPresent, 1}});
}

TEST(HardLinkLimit, IsTheFileSystemsOwn) {
  test::TempDir temp;
  std::uint32_t limit = 0;
  ASSERT_EQ(platform::HardLinkLimit(U16(temp.Str()), limit), kErrSuccess);
  EXPECT_EQ(limit, test::HardLinkLimitOf(temp.Path()));
  EXPECT_GT(limit, 1u);
}

TEST_F(TreeCopyTest, DestinationRootThatCannotBeMadeFailsEveryItemBelowIt) {
  MakeGroupTree(Src());
  test::WriteBytes(m_Temp / "file", "a file is in the way");
  const fs::path root = m_Temp / "file" / "dst";
  FileInfoContainer c;
  Fill(c, {TestAnchor(Src(), root)}, kOpSmartCopy);
  ASSERT_EQ(Copy(c, kOpSmartCopy), kErrSuccess);

  EXPECT_TRUE(m_Lines.empty());
  std::size_t rootRecords = 0, fileRecords = 0, linkRecords = 0;
  for (const PathNameStatus& f : m_Failures) {
    EXPECT_NE(f.m_Error, kErrSuccess);
    if (f.m_Kind == kFailCreateDirectory && f.m_Path == U16(root.string())) ++rootRecords;
    if (f.m_Kind == kFailCopyFile) ++fileRecords;
    if (f.m_Kind == kFailHardlink) ++linkRecords;
  }
  EXPECT_GE(rootRecords, 1u);
  EXPECT_EQ(fileRecords, 2u);  // the group and p, one by one
  EXPECT_EQ(linkRecords, 2u);
  EXPECT_EQ(m_Stats->Get(Counter::FilesFailed), 2u);
  EXPECT_EQ(m_Stats->Get(Counter::FilesLinkFailed), 2u);
  EXPECT_EQ(m_Stats->Get(Counter::FoldersCreated), 0u);
  EXPECT_EQ(m_Stats->Get(Counter::FilesCopied), 0u);
}

TEST_F(TreeCopyTest, DestinationThatWouldNotFitThePathBufferIsNotBuilt) {
  fs::create_directories(Src() / "sub");
  test::WriteBytes(Src() / "sub" / "file", "x");
  // A root that fits the buffer, with no room for what lies below it (under
  // a file, so that nothing of it can be made).
  test::WriteBytes(m_Temp / "file", "");
  std::string root = (m_Temp / "file").string();
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  while (root.size() < kPathBufferChars - 3) root += separator + "ddddddddd";
  root.resize(kPathBufferChars - 3);
  FileInfoContainer c;
  Fill(c, {TestAnchor(Src(), root)}, kOpSmartCopy);
  ASSERT_EQ(Copy(c, kOpSmartCopy), kErrSuccess);
  bool directory206 = false, file206 = false;
  for (const PathNameStatus& f : m_Failures) {
    if (f.m_Kind == kFailCreateDirectory && f.m_Error == kErrFilenameExcedRange &&
        f.m_Path == U16((Src() / "sub").string()))
      directory206 = true;
    if (f.m_Kind == kFailCopyFile && f.m_Error == kErrFilenameExcedRange &&
        f.m_Path == U16((Src() / "sub" / "file").string()))
      file206 = true;
  }
  EXPECT_TRUE(directory206);
  EXPECT_TRUE(file206);
  EXPECT_EQ(m_Stats->Get(Counter::FilesFailed), 1u);
  EXPECT_EQ(m_Stats->Get(Counter::BytesFailed), 1u);
}

// Cancels the channel when the copier reports the end of the n-th file.
struct CancelAtFile {
  static inline int s_Finished = 0;
  static inline int s_CancelAt = 0;
  static std::uint32_t Routine(std::uint64_t total, std::uint64_t transferred, std::uint64_t streamSize,
                               std::uint64_t streamTransferred, std::uint32_t stream, std::uint32_t reason,
                               std::intptr_t source, std::intptr_t destination, void* data) {
    const std::uint32_t answer = CopyProgress(total, transferred, streamSize, streamTransferred, stream, reason,
                                              source, destination, data);
    if (transferred == total && ++s_Finished == s_CancelAt) static_cast<ProgressChannel*>(data)->Cancel();
    return answer;
  }
};

TEST_F(TreeCopyTest, CancelDuringTheGroupsEndsAfterTheCurrentFileAndTouchesNothingAfterIt) {
  if (test::RunningUnderWine())
    GTEST_SKIP() << "Wine's CopyFileExW does not call the progress routine at a file's end, where this test cancels";
  fs::create_directories(Src());
  for (int i = 0; i < 5; ++i) test::WriteBytes(Src() / ("f" + std::to_string(i)), std::string(100 + i, 'x'));
  FileInfoContainer c;
  Fill(c, {TestAnchor(Src(), Dst())}, kOpSmartCopy);
  // The order in which the groups are copied.
  std::vector<std::string> order;
  for (std::size_t i = c.m_LinkStart; i < c.m_DirStart; ++i)
    order.push_back(fs::path(U8(c.m_Entries[i]->m_Path.View())).filename().string());
  ASSERT_EQ(order.size(), 5u);

  ProgressChannel channel;
  CancelAtFile::s_Finished = 0;
  CancelAtFile::s_CancelAt = 2;
  EXPECT_EQ(Copy(c, kOpSmartCopy, &channel, &CancelAtFile::Routine), kErrRequestAborted);
  EXPECT_EQ(test::ReadBytes(Dst() / order[0]), std::string(test::ReadBytes(Src() / order[0])));
  for (std::size_t i = 2; i < order.size(); ++i) EXPECT_FALSE(fs::exists(Dst() / order[i])) << order[i];
  EXPECT_EQ(m_Stats->Get(Counter::FilesCopied) + m_Stats->Get(Counter::FilesFailed), 2u);
}

TEST_F(TreeCopyTest, CopyProgressDrivesTheChannelToTheEstimateOfTheseSteps) {
  MakeGroupTree(Src());
  FileInfoContainer c;
  CopyStatistics walkStatistics;
  FailureList walkFailures;
  ASSERT_EQ(Enumerate(c, {TestAnchor(Src(), Dst())}, walkStatistics, walkFailures, nullptr), kErrSuccess);
  ProgressCounters estimate;
  ASSERT_EQ(Prepare(c, kOpSmartCopy, walkStatistics, &estimate), 1);
  ProgressChannel channel;
  ASSERT_EQ(Copy(c, kOpSmartCopy, &channel), kErrSuccess);
  // What the later steps (links, times) would add: 50 points and one byte
  // per directory and root; no reparse points here.
  const std::uint64_t directories = c.m_Entries.size() - c.m_DirStart + c.m_Roots.size();
  EXPECT_EQ(channel.m_PointsDone.load(), estimate.m_Points.load() - 50 * directories);
  EXPECT_EQ(channel.m_BytesDone.load(), estimate.m_Bytes.load() - directories);
  EXPECT_EQ(channel.m_ItemsDone.load(), estimate.m_Items.load());
}

}  // namespace
}  // namespace tnv
