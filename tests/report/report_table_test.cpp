// The statistics report: the table byte for byte, which counter shows where,
// the optional rows and column, and the time line.
#include "report/report_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "report/elapsed_time.h"
#include "tests/report/log_file_support.h"
#include "tests/support/case_name.h"

namespace tnv {
namespace {

// Has no separators, so the expected tables do not depend on the locale of the machine.
const platform::DigitGrouping kPlain{};

platform::SystemTime Time(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                          std::uint16_t minute, std::uint16_t second, std::uint16_t ms) {
  platform::SystemTime t;
  t.m_Year = year;
  t.m_Month = month;
  t.m_Day = day;
  t.m_Hour = hour;
  t.m_Minute = minute;
  t.m_Second = second;
  t.m_Milliseconds = ms;
  return t;
}

TEST(WriteReport, SmartCopyOfTwoFilesIsWrittenByteForByte) {
  // One folder with files of 10 and 20 bytes copied into an empty destination.
  CopyStatistics s;
  s.Add(Counter::FoldersTotal);
  s.Add(Counter::FoldersCreated);
  s.Add(Counter::FilesTotal, 2);
  s.Add(Counter::FilesCopied, 2);
  s.Add(Counter::FilesWalked, 2);
  s.Add(Counter::BytesTotal, 30);
  // Added in two steps, one per file, to show that amounts add up: 10 + 20 = 30 in the Copied
  // column. FilesWalked above is set as well but appears nowhere in the table.
  s.Add(Counter::BytesCopied, 10);
  s.Add(Counter::BytesCopied, 20);
  s.m_Begin = Time(2026, 5, 4, 10, 0, 0, 0);
  s.m_End = Time(2026, 5, 4, 10, 0, 1, 250);

  // The user's locale groups no digits in these numbers; keep it fixed anyway.
  const test::ScopedEnvironmentVariable lcAll("LC_ALL", "C");
  test::TempDir dir;
  Utf16Writer log;
  // The file is opened as a new text file, which gives it the byte order mark and turns the
  // report's "\n" into CR LF.
  ASSERT_EQ(Utf16Writer::Open((dir.Path() / "log").u16string(), Utf16Writer::Form::Text, false, log), 0u);
  EXPECT_EQ(WriteReport(log, s, kReportWithoutRemoved), kReportWritten);
  // Closed before the file is read back, so that everything written is in it.
  EXPECT_EQ(log.Close(), 0u);

  // The rows for mount points and unknown reparse points are absent because their counters are
  // zero. A dash marks a cell that no counter feeds, which differs from a zero.
  const std::string expected = std::string("\xFF\xFE", 2) + test::Utf16LeBytes(
      "\r\n"
      "              Total    Copied    Linked   Skipped  Excluded    Failed\r\n"
      "  Folder:         1         1         -         0         0         0\r\n"
      "    File:         2         2         0         0         0         0\r\n"
      "Junction:         0         -         0         0         0         0\r\n"
      " Symlink:         0         -         0         0         0         0\r\n"
      "    Byte:        30        30         0         0         0         0\r\n"
      "\r\n"
      "                      Overall\r\n"
      "   Times:        00:00:01.250\r\n");
  EXPECT_EQ(test::ReadBytes(dir.Path() / "log"), expected);
}

TEST(ReportText, MirrorShowsTheRemovedColumn) {
  CopyStatistics s;
  s.Add(Counter::FoldersTotal, 3);
  s.Add(Counter::FoldersRemoved, 2);
  s.Add(Counter::FilesRemoved, 4);
  s.Add(Counter::BytesRemoved, 4000);
  s.Add(LinkCounter(LinkBlock::Symlink, LinkSlot::Removed));
  // ReportText gives plain "\n" line ends; the CR is added by the writer. The Removed column
  // stands between Skipped and Excluded, so the cells after it move by ten characters.
  EXPECT_EQ(ReportText(s, kReportWithRemoved, kPlain),
            u"\n"
            u"              Total    Copied    Linked   Skipped   Removed  Excluded    Failed\n"
            u"  Folder:         3         0         -         0         2         0         0\n"
            u"    File:         0         0         0         0         4         0         0\n"
            u"Junction:         0         -         0         0         0         0         0\n"
            u" Symlink:         0         -         0         0         1         0         0\n"
            u"    Byte:         0         0         0         0      4000         0         0\n"
            u"\n"
            u"                      Overall\n"
            u"   Times:        00:00:00.000\n");
}

TEST(ReportText, NumbersAreGroupedAndShortened) {
  CopyStatistics s;
  s.Add(Counter::FilesTotal, 12345);
  // 3 << 30 is 3221225472 bytes. Divided by 2^20 that is 3072, shown as "3,072 m". The 12345 files
  // above are few enough to be written out in full.
  s.Add(Counter::BytesTotal, std::uint64_t{3} << 30);
  // The grouping is a byte of value 3, meaning groups of three digits as in the C locale's
  // grouping string, not the character '3'.
  const std::u16string text = ReportText(s, kReportWithoutRemoved, platform::DigitGrouping{u",", "\3"});
  EXPECT_NE(text.find(u"    File:    12,345         0"), std::u16string::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"    Byte:   3,072 m         0"), std::u16string::npos);
}

// A program's own table shows the Byte row in the progress display's units;
// the other rows and small byte counts are numbers as in the log.
TEST(ReportText, ByteRowInTheProgressUnits) {
  CopyStatistics s;
  // The same amount, 3 << 20, goes into a file counter and a byte counter: the File row shows "3
  // m" and the Byte row "3.00 MiB". Only the Byte row changes its units.
  s.Add(Counter::FilesTotal, std::uint64_t{3} << 20);
  s.Add(Counter::BytesTotal, std::uint64_t{3} << 30);
  s.Add(Counter::BytesCopied, std::uint64_t{3} << 20);
  // Below the smallest unit, so it stays a plain number.
  s.Add(Counter::BytesUnchanged, 512);
  const std::u16string text = ReportText(s, kReportWithoutRemoved, kPlain, ByteUnits::Progress);
  EXPECT_NE(text.find(u"    File:       3 m"), std::u16string::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"    Byte:  3.00 GiB  3.00 MiB         0       512         0         0\n"),
            std::u16string::npos)
      << std::string(text.begin(), text.end());
}

// Where each counter shows: the row label and column, or none for the
// counters the report leaves out.
struct Placement {
  Counter m_Counter;
  std::u16string_view m_Row;  // empty: not shown
  // Has no effect when m_Row is empty, since no row carries that label.
  int m_Column;               // 0 Total, 1 Copied, 2 Linked, 3 Skipped, 4 Removed, 5 Excluded, 6 Failed
};

constexpr std::u16string_view kFolder = u"  Folder:", kFile = u"    File:", kByte = u"    Byte:",
                              kJunction = u"Junction:", kMount = u"MountPnt:", kReparse = u"RparsUkn:",
                              kSymlink = u" Symlink:";

std::vector<Placement> AllPlacements() {
  std::vector<Placement> p = {
      {Counter::FoldersTotal, kFolder, 0},      {Counter::FoldersCreated, kFolder, 1},
      {Counter::FoldersPresent, kFolder, 3},    {Counter::FoldersCreateFailed, kFolder, 6},
      {Counter::FoldersRemoved, kFolder, 4},    {Counter::FoldersRemoveFailed, kFolder, 6},
      {Counter::FoldersExcluded, kFolder, 5},   {Counter::FilesTotal, kFile, 0},
      {Counter::FilesCopied, kFile, 1},         {Counter::FilesUnchanged, kFile, 3},
      {Counter::FilesFailed, kFile, 6},         {Counter::FilesLinked, kFile, 2},
      {Counter::FilesLinkPresent, kFile, 3},    {Counter::FilesLinkFailed, kFile, 6},
      {Counter::FilesRemoved, kFile, 4},        {Counter::FilesRemoveFailed, kFile, 6},
      {Counter::FilesExcluded, kFile, 5},       {Counter::FilesSpare, u"", 0},
      {Counter::FilesWalked, u"", 0},           {Counter::BytesTotal, kByte, 0},
      {Counter::BytesCopied, kByte, 1},         {Counter::BytesUnchanged, kByte, 3},
      {Counter::BytesFailed, kByte, 6},         {Counter::BytesLinked, kByte, 2},
      {Counter::BytesLinkFailed, kByte, 6},     {Counter::BytesLinkPresent, kByte, 3},
      {Counter::BytesRemoved, kByte, 4},        {Counter::BytesExcluded, kByte, 5},
      {Counter::SymlinksWalked, u"", 0},
  };
  // The four link blocks have the same nine slots, so their 36 entries are generated; with the 29
  // listed above that makes the 65 of the suite's name.
  const struct {
    LinkBlock m_Block;
    std::u16string_view m_Row;
  } blocks[] = {{LinkBlock::Symlink, kSymlink},
                {LinkBlock::Junction, kJunction},
                {LinkBlock::MountPoint, kMount},
                {LinkBlock::Reparse, kReparse}};
  for (const auto& b : blocks) {
    p.push_back({LinkCounter(b.m_Block, LinkSlot::Total), b.m_Row, 0});
    // Several counters may share a cell: Created and Dangling both show under Linked, CreateFailed
    // and RemoveFailed under Failed, WalkExcluded and Excluded under Excluded.
    p.push_back({LinkCounter(b.m_Block, LinkSlot::Created), b.m_Row, 2});
    p.push_back({LinkCounter(b.m_Block, LinkSlot::Present), b.m_Row, 3});
    p.push_back({LinkCounter(b.m_Block, LinkSlot::CreateFailed), b.m_Row, 6});
    p.push_back({LinkCounter(b.m_Block, LinkSlot::Removed), b.m_Row, 4});
    p.push_back({LinkCounter(b.m_Block, LinkSlot::RemoveFailed), b.m_Row, 6});
    p.push_back({LinkCounter(b.m_Block, LinkSlot::WalkExcluded), b.m_Row, 5});
    p.push_back({LinkCounter(b.m_Block, LinkSlot::Excluded), b.m_Row, 5});
    p.push_back({LinkCounter(b.m_Block, LinkSlot::Dangling), b.m_Row, 2});
  }
  return p;
}

// The cells of each row of a report with the Removed column, by label.
std::vector<std::pair<std::u16string, std::vector<std::u16string>>> Rows(const std::u16string& text) {
  // Cuts the report back into labels and cells by fixed widths. Each line, the last one included,
  // must end in a line feed, because the next line's start is taken from its position.
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> rows;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find(u'\n', pos);
    const std::u16string line = text.substr(pos, end - pos);
    pos = end + 1;
    // A table line is a label of 9 characters and 7 cells of 10, 79 in all, which passes over the
    // blank lines and the time lines. The heading has the same length and is recognised by its
    // "Total".
    if (line.size() != 9 + 7 * 10 || line.find(u"Total") != std::u16string::npos) continue;
    std::vector<std::u16string> cells;
    for (int c = 0; c < 7; ++c) {
      std::u16string cell = line.substr(9 + 10 * static_cast<std::size_t>(c), 10);
      // The cells are right-aligned, so only leading spaces have to go: the text "         7"
      // becomes "7".
      cell.erase(0, cell.find_first_not_of(u' '));
      cells.push_back(cell);
    }
    rows.emplace_back(line.substr(0, 9), cells);
  }
  return rows;
}

class CounterPlacement : public ::testing::TestWithParam<Placement> {};

// Sets a single counter to 7 and then checks all cells, so a counter that shows in a second place
// fails as surely as one that is missing. For a hidden counter no label matches, and the table
// must look as if nothing had been counted.
TEST_P(CounterPlacement, ShowsInItsOneCellOnly) {
  const Placement& p = GetParam();
  CopyStatistics s;
  s.Add(p.m_Counter, 7);
  const auto rows = Rows(ReportText(s, kReportWithRemoved, kPlain));
  // The two rare rows appear exactly when one of their counters is set.
  const bool mountShown = p.m_Row == kMount, reparseShown = p.m_Row == kReparse;
  std::vector<std::u16string> labels;
  for (const auto& row : rows) labels.push_back(row.first);
  // The rows in the order of the report; the two optional ones stand between Junction and Symlink.
  std::vector<std::u16string> expectedLabels = {std::u16string(kFolder), std::u16string(kFile),
                                                std::u16string(kJunction)};
  if (mountShown) expectedLabels.emplace_back(kMount);
  if (reparseShown) expectedLabels.emplace_back(kReparse);
  expectedLabels.emplace_back(kSymlink);
  expectedLabels.emplace_back(kByte);
  // Stops the test on a wrong set of rows, since the loop below checks only the rows that are
  // there and would not notice an absent one.
  ASSERT_EQ(labels, expectedLabels);

  for (const auto& [label, cells] : rows) {
    for (int c = 0; c < 7; ++c) {
      // The cells with a dash: Linked for folders, and Copied for the link rows. No entry of
      // AllPlacements points at one of them, so the 7 never has to replace a dash.
      const bool notApplicable = (label == kFolder && c == 2) || (label != kFolder && label != kFile &&
                                                                  label != kByte && c == 1);
      std::u16string expected = notApplicable ? u"-" : u"0";
      if (label == p.m_Row && c == p.m_Column) expected = u"7";
      EXPECT_EQ(cells[static_cast<std::size_t>(c)], expected)
          << "counter " << static_cast<int>(p.m_Counter) << " row " << std::string(label.begin(), label.end())
          << " column " << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All65, CounterPlacement, ::testing::ValuesIn(AllPlacements()),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Row.empty() ? std::u16string_view(u"hidden") : row.param.m_Row, "column", row.param.m_Column); });

// Makes AllPlacements complete: a counter left out is seen 0 times and one entered twice is seen 2
// times. A new counter therefore fails here until its place in the report, or its absence from it,
// is entered.
TEST(CounterPlacement, TableCoversEveryCounterOnce) {
  std::vector<int> seen(kCounterCount, 0);
  for (const Placement& p : AllPlacements()) ++seen[static_cast<std::size_t>(p.m_Counter)];
  for (std::size_t i = 0; i < kCounterCount; ++i) EXPECT_EQ(seen[i], 1) << "counter " << i;
}

TEST(ReportText, SumsOfOneCellAddUp) {
  CopyStatistics s;
  // Each amount has its own decimal place, so a wrong sum tells which counter is missing: 1 + 20 +
  // 300 = 321 under Failed, and 4 + 50 = 54 under Linked for junctions.
  s.Add(Counter::FilesRemoveFailed, 1);
  s.Add(Counter::FilesLinkFailed, 20);
  s.Add(Counter::FilesFailed, 300);
  s.Add(LinkCounter(LinkBlock::Junction, LinkSlot::Created), 4);
  s.Add(LinkCounter(LinkBlock::Junction, LinkSlot::Dangling), 50);
  const std::u16string text = ReportText(s, kReportWithoutRemoved, kPlain);
  EXPECT_NE(text.find(u"    File:         0         0         0         0         0       321\n"),
            std::u16string::npos);
  EXPECT_NE(text.find(u"Junction:         0         -        54         0         0         0\n"),
            std::u16string::npos);
}

struct ElapsedCase {
  platform::SystemTime m_Begin;
  platform::SystemTime m_End;
  std::u16string_view m_Text;
};

class ElapsedLine : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedLine, IsRightAlignedInTwenty) {
  const ElapsedCase& c = GetParam();
  // The duration is checked by itself first, then as the last line of a whole report, so a failure
  // shows whether the text or its alignment is wrong.
  EXPECT_EQ(FormatElapsed(c.m_Begin, c.m_End), c.m_Text);
  CopyStatistics s;
  s.m_Begin = c.m_Begin;
  s.m_End = c.m_End;
  const std::u16string text = ReportText(s, kReportWithoutRemoved, kPlain);
  // Built by appending: "literal" + std::u16string(...) trips GCC 12's
  // -Wrestrict false positive at -O3 (a plain Release build).
  std::u16string line = u"   Times:";
  // "01:02:03.004" has 12 characters and gets 8 spaces before it. A text longer than 20 would make
  // this unsigned difference wrap, so the cases must stay within that.
  line.append(20 - c.m_Text.size(), u' ');
  line += c.m_Text;
  line += u"\n";
  // Guards the subtraction below, which would wrap for a report shorter than the line.
  ASSERT_GE(text.size(), line.size());
  EXPECT_EQ(text.substr(text.size() - line.size()), line);
}

// A day count appears only from 24 hours on: 26 hours give "1d 02:00:00.000". 28 February to 1
// March 2024 is two days because of the 29th. 1 January to 11 April 2026 is 31 + 28 + 31 + 10 =
// 100 days, which shows that the day count may have three digits.
INSTANTIATE_TEST_SUITE_P(
    Durations, ElapsedLine,
    ::testing::Values(
        ElapsedCase{Time(2026, 3, 1, 10, 0, 0, 0), Time(2026, 3, 1, 11, 2, 3, 4), u"01:02:03.004"},
        ElapsedCase{Time(2026, 3, 1, 10, 0, 0, 0), Time(2026, 3, 2, 12, 0, 0, 0), u"1d 02:00:00.000"},
        // Across the turn of a year and of a leap day.
        ElapsedCase{Time(2025, 12, 31, 23, 59, 59, 999), Time(2026, 1, 1, 0, 0, 0, 1), u"00:00:00.002"},
        ElapsedCase{Time(2024, 2, 28, 8, 0, 0, 0), Time(2024, 3, 1, 8, 0, 0, 0), u"2d 00:00:00.000"},
        ElapsedCase{Time(2026, 1, 1, 0, 0, 0, 0), Time(2026, 4, 11, 0, 0, 0, 0), u"100d 00:00:00.000"},
        // The local clock set back during the run: no negative time.
        ElapsedCase{Time(2026, 10, 25, 2, 30, 0, 0), Time(2026, 10, 25, 2, 10, 0, 0), u"00:00:00.000"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Text); });

TEST(FileTimeOf, MatchesKnownFileTimes) {
  // File times count from the start of 1601, so that moment is zero.
  EXPECT_EQ(FileTimeOf(Time(1601, 1, 1, 0, 0, 0, 0)), 0u);
  // 1970-01-01 is 11644473600 seconds after the file-time epoch; 2000-03-01 follows a leap day.
  EXPECT_EQ(FileTimeOf(Time(1970, 1, 1, 0, 0, 0, 0)), 116444736000000000u);
  // The unit is 100 nanoseconds, so the one millisecond adds 10000.
  EXPECT_EQ(FileTimeOf(Time(2000, 3, 1, 0, 0, 0, 1)), 125963424000000000u + 10000u);
}

}  // namespace
}  // namespace tnv
