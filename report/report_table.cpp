/*
 * Lays out an operation's counters as fixed-width text. ReportText gathers each line's numbers in
 * a Row, with LinkRow doing so for the kinds whose counters are addressed by block and slot, and
 * TableWriter turns the cells into padded columns. One flag decides on the Removed column for both
 * the header and the lines, which keeps them aligned. WriteReport sends the finished text to the
 * log in one write.
 */
#include "report/report_table.h"

#include <optional>
#include <string_view>

#include "report/elapsed_time.h"
#include "platform/terminal_progress.h"
#include "platform/text.h"
#include "report/format_count.h"

namespace tnv {
namespace {

// The header text is spaced by hand to match this width: a label of 9 units plus one column ends
// at 19, where "Total" ends, and each later heading takes 10 units. Changing the width means
// changing that text too.
constexpr std::size_t kColumnWidth = 10;
// The 9 units of "   Times:" plus these 20 end the time under the last letter of "Overall".
constexpr std::size_t kTimeWidth = 20;

// A cell of the table: a number, or "-" where the column does not apply.
using Cell = std::optional<std::uint64_t>;
constexpr Cell kNotApplicable = std::nullopt;

// Rows are filled by position and all seven cells share one type, so reordering the fields would
// put numbers under the wrong headings without a compile error.
struct Row {
  std::u16string_view m_Label;  // nine characters
  Cell m_Total, m_Copied, m_Linked, m_Skipped, m_Removed, m_Excluded, m_Failed;
};

void AppendRightAligned(std::u16string& out, std::u16string_view text, std::size_t width) {
  // Text wider than the column is kept whole and pushes the rest of the line to the right. The
  // test also keeps the unsigned subtraction from wrapping.
  if (text.size() < width) out.append(width - text.size(), u' ');
  out += text;
}

class TableWriter {
 public:
  TableWriter(bool withRemoved, const platform::DigitGrouping& grouping)
      : m_WithRemoved(withRemoved), m_Grouping(grouping) {}

  // The same table whose cells are byte counts in `units`.
  TableWriter ForBytes(ByteUnits units) const {
    TableWriter bytes(*this);
    bytes.m_Bytes = units;
    return bytes;
  }

  void Header(std::u16string& out) const {
    out += u"              Total    Copied    Linked   Skipped";
    if (m_WithRemoved) out += u"   Removed";
    out += u"  Excluded    Failed\n";
  }

  void Line(std::u16string& out, const Row& row) const {
    out += row.m_Label;
    AppendCell(out, row.m_Total);
    AppendCell(out, row.m_Copied);
    AppendCell(out, row.m_Linked);
    AppendCell(out, row.m_Skipped);
    if (m_WithRemoved) AppendCell(out, row.m_Removed);
    AppendCell(out, row.m_Excluded);
    AppendCell(out, row.m_Failed);
    out += u'\n';
  }

 private:
  void AppendCell(std::u16string& out, Cell cell) const {
    AppendRightAligned(out, cell ? Number(*cell) : std::u16string(u"-"), kColumnWidth);
  }

  std::u16string Number(std::uint64_t n) const {
    // In Progress units 1023 is still a plain count, and 1024 is the first value to get a unit.
    if (m_Bytes == ByteUnits::Log || n < 1024) return FormatCount(n, m_Grouping);
    return Utf8ToUtf16(platform::FormatBytesForPeople(n));
  }

  bool m_WithRemoved;
  // A reference, so the grouping must outlive this writer and the copies that ForBytes makes.
  const platform::DigitGrouping& m_Grouping;
  ByteUnits m_Bytes = ByteUnits::Log;
};

// Folds a block's slots into the table's columns. Dangling links count as linked, so 5 created and
// 2 dangling show as 7; links already present go under Skipped, and failed creations and removals
// are added up under Failed. Total is a counter of its own, not the sum of the other cells.
Row LinkRow(const CopyStatistics& s, std::u16string_view label, LinkBlock block) {
  const auto get = [&](LinkSlot slot) { return s.Get(LinkCounter(block, slot)); };
  return Row{label,
             get(LinkSlot::Total),
             kNotApplicable,
             get(LinkSlot::Created) + get(LinkSlot::Dangling),
             get(LinkSlot::Present),
             get(LinkSlot::Removed),
             get(LinkSlot::WalkExcluded) + get(LinkSlot::Excluded),
             get(LinkSlot::CreateFailed) + get(LinkSlot::RemoveFailed)};
}

bool AnyLinkCounter(const CopyStatistics& s, LinkBlock block) {
  // Walks the slots by number and ends at Dangling, so a slot numbered after it would not make a
  // row appear.
  for (std::size_t slot = 0; slot <= static_cast<std::size_t>(LinkSlot::Dangling); ++slot) {
    if (s.Get(LinkCounter(block, static_cast<LinkSlot>(slot))) != 0) return true;
  }
  return false;
}

}  // namespace

std::u16string ReportText(const CopyStatistics& s, std::uint32_t reportMode,
                          const platform::DigitGrouping& grouping, ByteUnits byteUnits) {
  using C = Counter;
  // An equality test, not a bit test: a mode other than exactly 32 leaves the column out.
  const TableWriter table(reportMode == kReportWithRemoved, grouping);
  std::u16string out = u"\n";
  table.Header(out);
  table.Line(out, Row{u"  Folder:", s.Get(C::FoldersTotal), s.Get(C::FoldersCreated), kNotApplicable,
                      s.Get(C::FoldersPresent), s.Get(C::FoldersRemoved), s.Get(C::FoldersExcluded),
                      s.Get(C::FoldersRemoveFailed) + s.Get(C::FoldersCreateFailed)});
  // Skipped joins files whose link was already there with unchanged ones: 3 and 4 show as 7.
  table.Line(out, Row{u"    File:", s.Get(C::FilesTotal), s.Get(C::FilesCopied), s.Get(C::FilesLinked),
                      s.Get(C::FilesLinkPresent) + s.Get(C::FilesUnchanged), s.Get(C::FilesRemoved),
                      s.Get(C::FilesExcluded),
                      s.Get(C::FilesRemoveFailed) + s.Get(C::FilesLinkFailed) + s.Get(C::FilesFailed)});
  table.Line(out, LinkRow(s, u"Junction:", LinkBlock::Junction));
  // Mount points and other reparse points are rare; their rows appear only
  // when the operation met one.
  if (AnyLinkCounter(s, LinkBlock::MountPoint)) table.Line(out, LinkRow(s, u"MountPnt:", LinkBlock::MountPoint));
  if (AnyLinkCounter(s, LinkBlock::Reparse)) table.Line(out, LinkRow(s, u"RparsUkn:", LinkBlock::Reparse));
  table.Line(out, LinkRow(s, u" Symlink:", LinkBlock::Symlink));
  // Only this row follows byteUnits; the item rows come from the plain table and stay counts
  // however large they grow.
  table.ForBytes(byteUnits).Line(out, Row{u"    Byte:", s.Get(C::BytesTotal), s.Get(C::BytesCopied), s.Get(C::BytesLinked),
                      s.Get(C::BytesLinkPresent) + s.Get(C::BytesUnchanged), s.Get(C::BytesRemoved),
                      s.Get(C::BytesExcluded), s.Get(C::BytesLinkFailed) + s.Get(C::BytesFailed)});
  out += u"\n                      Overall\n   Times:";
  AppendRightAligned(out, FormatElapsed(s.m_Begin, s.m_End), kTimeWidth);
  out += u'\n';
  return out;
}

// Leaves byteUnits at its default, so the log's Byte row is formatted by FormatCount like the
// other rows.
int WriteReport(Utf16Writer& log, const CopyStatistics& statistics, std::uint32_t reportMode) {
  log.Write(ReportText(statistics, reportMode, platform::UserDigitGrouping()));
  return kReportWritten;
}

}  // namespace tnv
