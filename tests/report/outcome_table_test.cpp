// The table of outcomes checked row by row: every failure kind has its code,
// a row's counters lie in one block of the report, bytes move only with their
// files, every item line is one of the log's codes at the level its code
// calls for, and every row that counts a failure writes a failure line.
// Then the recorder, which does what a row says.
#include "report/outcome_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/result_recorder.h"

namespace tnv {
namespace {

// The report's blocks of counters (report/report_table.h): one row each.
enum class Block { Folders, Files, Symlinks, Junctions, MountPoints, Reparse };

std::size_t CounterIndex(Counter c) { return static_cast<std::size_t>(c); }

// Works because the counters stand in the order folders, files, bytes, symlinks, junctions, mount
// points, reparse: each test compares with the first counter of the next block, so the first one
// that holds names the block. FilesCopied is not below FilesTotal but is below SymlinksTotal, so
// it is Files. The tests must stay in ascending order. There is no upper bound, so a value past
// the last block also reads as Reparse.
Block ReportBlockOf(Counter c) {
  if (CounterIndex(c) < CounterIndex(Counter::FilesTotal)) return Block::Folders;
  if (CounterIndex(c) < CounterIndex(Counter::SymlinksTotal)) return Block::Files;  // the bytes go with the files
  if (CounterIndex(c) < CounterIndex(Counter::JunctionsTotal)) return Block::Symlinks;
  if (CounterIndex(c) < CounterIndex(Counter::MountPointsTotal)) return Block::Junctions;
  if (CounterIndex(c) < CounterIndex(Counter::ReparseTotal)) return Block::MountPoints;
  return Block::Reparse;
}

// The file counter each byte counter goes with.
Counter FilesOf(Counter bytes) {
  // A new byte counter needs its own case here, since BytesMoveOnlyWithTheirFiles looks for the
  // answer among the row's items. The default is for counters that are not bytes.
  switch (bytes) {
    case Counter::BytesTotal: return Counter::FilesTotal;
    case Counter::BytesCopied: return Counter::FilesCopied;
    case Counter::BytesUnchanged: return Counter::FilesUnchanged;
    case Counter::BytesFailed: return Counter::FilesFailed;
    case Counter::BytesLinked: return Counter::FilesLinked;
    case Counter::BytesLinkFailed: return Counter::FilesLinkFailed;
    case Counter::BytesLinkPresent: return Counter::FilesLinkPresent;
    case Counter::BytesRemoved: return Counter::FilesRemoved;
    case Counter::BytesExcluded: return Counter::FilesExcluded;
    default: return kNoCounter;
  }
}

// A half-open range: BytesTotal is in, SymlinksTotal is the first one out. It lies inside what
// ReportBlockOf calls Files.
bool IsByteCounter(Counter c) { return CounterIndex(c) >= CounterIndex(Counter::BytesTotal) && CounterIndex(c) < CounterIndex(Counter::SymlinksTotal); }

// The counters of the report's Failed column.
bool CountsAFailure(Counter c) {
  std::vector<Counter> failed{Counter::FoldersCreateFailed, Counter::FoldersRemoveFailed, Counter::FilesFailed,
                              Counter::FilesLinkFailed,     Counter::FilesRemoveFailed,   Counter::BytesFailed,
                              Counter::BytesLinkFailed};
  // The link blocks share one set of slots, so their two failure counters each are computed by
  // LinkCounter instead of being listed.
  for (const LinkBlock block : {LinkBlock::Symlink, LinkBlock::Junction, LinkBlock::MountPoint, LinkBlock::Reparse}) {
    failed.push_back(LinkCounter(block, LinkSlot::CreateFailed));
    failed.push_back(LinkCounter(block, LinkSlot::RemoveFailed));
  }
  return std::find(failed.begin(), failed.end(), c) != failed.end();
}

// Lists the row's counters without the kNoCounter fillers, items before bytes, so front() is an
// item counter whenever the row has one. The result is empty for a row that counts nothing.
std::vector<Counter> CountersOf(const OutcomeRow& row) {
  std::vector<Counter> all;
  for (const Counter c : row.m_Items)
    if (c != kNoCounter) all.push_back(c);
  for (const Counter c : row.m_Bytes)
    if (c != kNoCounter) all.push_back(c);
  return all;
}

// Each TEST_P of this suite runs once per row of kOutcomeRows, including the step-failure test
// further down, which stands after the instantiation.
class OutcomeRowTest : public ::testing::TestWithParam<OutcomeRow> {};

TEST(FailureKinds, EveryKindHasACode) {
  // The index is the failure kind itself, so a kind without a code shows up by its number.
  for (std::size_t kind = 0; kind < kFailureCodes.size(); ++kind) EXPECT_FALSE(kFailureCodes[kind].empty()) << kind;
}

TEST_P(OutcomeRowTest, FailureKindHasACode) {
  const OutcomeRow& row = GetParam();
  if (row.m_FailureKind == kNoFailure) return;
  // Has to stop the test here: the next line would otherwise read past the end of the table.
  ASSERT_LT(row.m_FailureKind, kFailureCodes.size());
  EXPECT_FALSE(kFailureCodes[row.m_FailureKind].empty());
}

TEST_P(OutcomeRowTest, CountersBelongToOneBlock) {
  const std::vector<Counter> counters = CountersOf(GetParam());
  // For a row without counters the loop body never runs, so front() is not called on an empty
  // vector. A row with FilesCopied and BytesCopied passes, because bytes belong to the Files
  // block.
  for (const Counter c : counters) {
    EXPECT_NE(c, Counter::Count);
    EXPECT_EQ(ReportBlockOf(c), ReportBlockOf(counters.front())) << CounterIndex(c) << " beside " << CounterIndex(counters.front());
  }
}

// A row has two lists: m_Items grow by one per outcome, m_Bytes by the item's size. A byte counter
// in the first list would count files as bytes, and an item counter in the second would grow by
// the file size.
TEST_P(OutcomeRowTest, BytesMoveOnlyWithTheirFiles) {
  const OutcomeRow& row = GetParam();
  for (const Counter c : row.m_Items) {
    EXPECT_FALSE(c != kNoCounter && IsByteCounter(c)) << "counted by one";
  }
  for (const Counter bytes : row.m_Bytes) {
    if (bytes == kNoCounter) continue;
    ASSERT_TRUE(IsByteCounter(bytes)) << CounterIndex(bytes) << " is counted by size";
    // A row with BytesCopied among its bytes must have FilesCopied among its items. Otherwise the
    // Byte row and the File row of the report would describe different sets of files.
    EXPECT_NE(std::find(row.m_Items.begin(), row.m_Items.end(), FilesOf(bytes)), row.m_Items.end()) << CounterIndex(bytes);
  }
}

TEST_P(OutcomeRowTest, LineIsOneOfTheLogsCodesAtItsLevel) {
  const OutcomeRow& row = GetParam();
  // An empty text means that the outcome writes no item line; front() below also needs at least
  // one character.
  if (row.m_Log.empty()) return;
  EXPECT_NE(std::find(std::begin(kLogCodes), std::end(kLogCodes), row.m_Log), std::end(kLogCodes));
  // Changes are the codes beginning with "+", "*", "-", "&", and ".f".
  const char16_t op = row.m_Log.front();
  // Only the first character decides the level: "+f %s\n" and ".f %s\n" are changes, and a code
  // starting with any other character must be at the info level.
  const bool change = op == u'+' || op == u'*' || op == u'-' || op == u'&' || op == u'.';
  EXPECT_EQ(row.m_Level, change ? kLogLevelChange : kLogLevelInfo);
}

// The rule runs one way: a counted failure needs a failure kind, but a failure kind needs no
// counter. UntrustedIndexes, for instance, records a failure and counts nothing.
TEST_P(OutcomeRowTest, ACountedFailureHasAFailureLineAndNoItemLine) {
  const OutcomeRow& row = GetParam();
  for (const Counter c : CountersOf(row)) {
    if (CountsAFailure(c)) {
      EXPECT_NE(row.m_FailureKind, kNoFailure) << "counter " << CounterIndex(c);
    }
  }
  if (row.m_FailureKind != kNoFailure) {
    EXPECT_TRUE(row.m_Log.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, OutcomeRowTest, ::testing::ValuesIn(kOutcomeRows.begin(), kOutcomeRows.end()),
                         [](const testing::TestParamInfo<OutcomeRow>& row) {
                           // GoogleTest takes only letters, digits and underscores in a case name
                           // and wants each name once. Other characters become underscores, which
                           // can make two names equal, so the row's index goes in front.
                           std::string name;
                           for (const char c : row.param.m_Name)
                             name += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
                           return std::to_string(row.index) + "_" + name;
                         });

// The link blocks' outcomes lie in their own block.
TEST(LinkOutcomes, EachBlockRecordsIntoItsOwnCounters) {
  for (const LinkBlock block : {LinkBlock::Symlink, LinkBlock::Junction, LinkBlock::MountPoint}) {
    const LinkOutcomes o = OutcomesOf(block);
    for (const Outcome outcome : {o.m_Walked, o.m_WalkFailed, o.m_Created, o.m_Dangling, o.m_Present, o.m_Excluded,
                                  o.m_CreateFailed, o.m_FinalFailed, o.m_Removed, o.m_RemoveFailed}) {
      // Looking at the first counter is enough, since CountersBelongToOneBlock holds the rest of a
      // table row to the block of its first counter.
      const Counter first = RowOf(outcome).m_Items[0];
      EXPECT_EQ(ReportBlockOf(first), ReportBlockOf(LinkCounter(block, LinkSlot::Total))) << RowOf(outcome).m_Name;
    }
  }
}

// --- The recorder ------------------------------------------------------------

struct WrittenLine {
  std::u16string m_Text;
  std::uint32_t m_Level;
  bool operator==(const WrittenLine&) const = default;
};

// Stands in for the log and keeps each line with its path filled in, so that a test can compare
// whole lines and levels.
class LinesKept : public ItemLines {
 public:
  void WriteItem(std::u16string_view format, std::u16string_view path, std::uint32_t level) const override {
    std::u16string text(format);
    // Puts the path in place of the first "%s": "+f %s\n" with "/d/a" gives "+f /d/a\n". A format
    // without "%s" would make replace throw, so each row that writes a line needs one.
    text.replace(text.find(u"%s"), 2, path);
    m_Lines.push_back({text, level});
  }
  mutable std::vector<WrittenLine> m_Lines;  // the recorder writes through a const sink
};

class RecorderTest : public ::testing::Test {
 protected:
  CopyStatistics m_Stats;
  FailureList m_Failures;
  LinesKept m_Log;
  // Declared last because it is built from the three members above, which must exist before it and
  // outlive it. The tests read its effects from them.
  ResultRecorder m_Record{m_Stats, m_Failures, m_Log};
};

TEST_F(RecorderTest, ACopiedFileCountsItsBytesAndWritesItsLine) {
  m_Record.Record(Outcome::FileCopied, u"/d/a", 42);
  EXPECT_EQ(m_Stats.Get(Counter::FilesCopied), 1u);
  EXPECT_EQ(m_Stats.Get(Counter::BytesCopied), 42u);
  EXPECT_EQ(m_Log.m_Lines, (std::vector<WrittenLine>{{u"+f /d/a\n", kLogLevelChange}}));
  EXPECT_TRUE(m_Failures.empty());
}

TEST_F(RecorderTest, AFailedItemIsCountedAndRecordedWithoutALine) {
  // The arguments after the path are the size, 7, which goes to the byte counter, and the error,
  // 5, which goes into the failure record.
  m_Record.Record(Outcome::GroupLinkFailed, u"/d/b", 7, 5);
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinkFailed), 1u);
  EXPECT_EQ(m_Stats.Get(Counter::BytesLinkFailed), 7u);
  EXPECT_TRUE(m_Log.m_Lines.empty());
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailHardlink);
  EXPECT_EQ(m_Failures[0].m_Path, u"/d/b");
  EXPECT_EQ(m_Failures[0].m_Error, 5u);
}

// The failure lines leave 183 out; a failed item must keep its line.
TEST_F(RecorderTest, AFailureWith183IsKeptAs80) {
  m_Record.Record(Outcome::SymlinkCreateFailed, u"/d/s", 0, kErrAlreadyExists);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Error, kErrFileExists);
  // Only the recorded error is exchanged; the failure is counted as with any other error.
  EXPECT_EQ(m_Stats.Get(LinkCounter(LinkBlock::Symlink, LinkSlot::CreateFailed)), 1u);
}

TEST_F(RecorderTest, AStepsOwnRecordsTellInsteadOfTheRows) {
  FailureList step{PathNameStatus(kFailCopyStream, u"/d/f:s", 5)};
  // The step brings its own record, so the row's general one (kFailCopyFile for "/s/f") is not
  // added and the list holds one entry, not two. The records are moved out: step is empty
  // afterwards and can serve the next item.
  m_Record.Record(Outcome::FileCopyFailed, u"/s/f", 3, 5, step);
  EXPECT_TRUE(step.empty());
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailCopyStream);
  EXPECT_EQ(m_Stats.Get(Counter::FilesFailed), 1u);

  // With an empty step list the row's own failure is used, with the path and error of the call, so
  // a failed item is never without a record.
  FailureList none;
  m_Record.Record(Outcome::FileCopyFailed, u"/s/g", 3, 2, none);
  ASSERT_EQ(m_Failures.size(), 2u);
  EXPECT_EQ(m_Failures[1].m_Kind, kFailCopyFile);
  EXPECT_EQ(m_Failures[1].m_Path, u"/s/g");
}

TEST_F(RecorderTest, ASucceededStepKeepsItsRecordsBesideItsLine) {
  FailureList step{PathNameStatus(kFailWriteEa, u"/d/f", 95)};
  m_Record.Record(Outcome::FileCopied, u"/d/f", 3, kErrSuccess, step);
  EXPECT_EQ(m_Log.m_Lines.size(), 1u);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailWriteEa);
}

// An item whose step failed (a stream or attribute not set) has a failure
// line: it counts as failed, not as done, and keeps its item line.
struct StepFailedCase {
  // The counter m_Done must stay at zero and m_Failed must reach one when m_Outcome is recorded
  // together with a step failure.
  Outcome m_Outcome;
  Counter m_Done;
  Counter m_Failed;
};

// Takes only the parameter interface beside RecorderTest. TestWithParam would bring in a second
// ::testing::Test base.
class RecorderStepFailedTest : public RecorderTest, public ::testing::WithParamInterface<StepFailedCase> {};

TEST_P(RecorderStepFailedTest, AnItemWithAFailureLineCountsAsFailed) {
  const StepFailedCase& c = GetParam();
  FailureList step{PathNameStatus(kFailWriteEa, u"/d/x", 95)};
  // The size is 1 so that one expectation fits both kinds of counter: FilesFailed grows by one
  // item and BytesFailed by one byte.
  m_Record.Record(c.m_Outcome, u"/d/x", 1, kErrSuccess, step);
  EXPECT_EQ(m_Stats.Get(c.m_Done), 0u);
  EXPECT_EQ(m_Stats.Get(c.m_Failed), 1u);
  EXPECT_EQ(m_Log.m_Lines.size(), 1u);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailWriteEa);
}

INSTANTIATE_TEST_SUITE_P(
    SucceededRows, RecorderStepFailedTest,
    ::testing::Values(StepFailedCase{Outcome::FileCopied, Counter::FilesCopied, Counter::FilesFailed},
                      StepFailedCase{Outcome::FileCopied, Counter::BytesCopied, Counter::BytesFailed},
                      StepFailedCase{Outcome::FileUnchanged, Counter::FilesUnchanged, Counter::FilesFailed},
                      StepFailedCase{Outcome::FolderCreated, Counter::FoldersCreated, Counter::FoldersCreateFailed},
                      StepFailedCase{Outcome::FolderPresent, Counter::FoldersPresent, Counter::FoldersCreateFailed}));

// A row's failed form is a failure of the same report block.
TEST_P(OutcomeRowTest, AStepFailureCountsAFailureOfTheSameBlock) {
  const OutcomeRow& row = GetParam();
  // Outcome::Count marks a row without a failed form.
  if (row.m_StepFailed == Outcome::Count) return;
  const OutcomeRow& failed = RowOf(row.m_StepFailed);
  EXPECT_NE(failed.m_FailureKind, kNoFailure);
  ASSERT_NE(failed.m_Items[0], kNoCounter);
  EXPECT_TRUE(CountsAFailure(failed.m_Items[0]));
  // If the blocks differed, a folder whose attributes could not be set might appear as a failed
  // file, and the Folder row would no longer account for it.
  EXPECT_EQ(ReportBlockOf(failed.m_Items[0]), ReportBlockOf(row.m_Items[0]));
}

TEST_F(RecorderTest, RowsWithoutCountersOrLinesDoJustThat) {
  // GroupKept gives a line but no count and no failure; UntrustedIndexes gives a failure but no
  // count and no line. Recording both first lets one scan over all counters show that neither
  // touched any.
  m_Record.Record(Outcome::GroupKept, u"/d/k");
  m_Record.Record(Outcome::UntrustedIndexes, u"/", 0, 1413);
  for (std::size_t i = 0; i < kCounterCount; ++i) EXPECT_EQ(m_Stats.Get(static_cast<Counter>(i)), 0u) << i;
  EXPECT_EQ(m_Log.m_Lines, (std::vector<WrittenLine>{{u".f /d/k\n", kLogLevelChange}}));
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailHardlink);
}

}  // namespace
}  // namespace tnv
