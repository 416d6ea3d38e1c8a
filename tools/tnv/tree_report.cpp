/*
 * Turns the statistics and failure list of a finished run into what the user sees. PrintOutcome
 * drives the end of a run: it writes the failure lines to standard error, then either the table or
 * the object built by ReportJson to standard output. ReportJson assembles its text by plain
 * appending, and the row helpers rely on something already standing before them. RemovalPrinter is
 * apart from that path: it gives back a callback that prints removal lines while a deletion is
 * under way.
 */
#include "tools/tnv/tree_report.h"

#include <cstdio>

#include "platform/console_output.h"
#include "platform/locale_format.h"
#include "platform/text.h"
#include "report/operation_log.h"
#include "report/report_table.h"
#include "tools/tnv/error_text.h"

namespace tnv::tool {
namespace {

// Seconds between two local times of one run (a run past midnight counts
// the day that passed).
double ElapsedSeconds(const platform::SystemTime& begin, const platform::SystemTime& end) {
  auto seconds = [](const platform::SystemTime& t) {
    return ((t.m_Hour * 60.0 + t.m_Minute) * 60.0 + t.m_Second) + t.m_Milliseconds / 1000.0;
  };
  double elapsed = seconds(end) - seconds(begin);
  // Only the time of day is compared, so an end past midnight comes out smaller: 23:59:59.500 to
  // 00:00:01.000 gives -86398.5, and adding 86400 makes it 1.5.
  if (elapsed < 0) elapsed += 24 * 3600.0;
  return elapsed;
}

// Appends one member such as ,"files":{"total":5,"copied":3}. The leading comma means that another
// member must already be in `out`. Names go in unescaped, so they have to be plain text without
// quotes or backslashes.
void AppendRow(std::string& out, const char* name, const CopyStatistics& s,
               std::initializer_list<std::pair<const char*, Counter>> columns) {
  out += ",\"";
  out += name;
  out += "\":{";
  bool first = true;
  for (const auto& [column, counter] : columns) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += column;
    out += "\":" + std::to_string(s.Get(counter));
  }
  out += '}';
}

void AppendLinkRow(std::string& out, const char* name, const CopyStatistics& s, LinkBlock block) {
  AppendRow(out, name, s,
            {{"total", LinkCounter(block, LinkSlot::Total)},
             {"copied", LinkCounter(block, LinkSlot::Created)},
             {"skipped", LinkCounter(block, LinkSlot::Present)},
             {"failed", LinkCounter(block, LinkSlot::CreateFailed)},
             {"removed", LinkCounter(block, LinkSlot::Removed)},
             {"removeFailed", LinkCounter(block, LinkSlot::RemoveFailed)}});
  // Excluded, as in the table: left out by the walk's filter or by the
  // replication.
  out.pop_back();
  // AppendRow had closed the object; with that brace gone two more members can follow, and the
  // last one closes it again. This one is the sum of two counters, which the column list, one
  // counter to a name, cannot express.
  out += ",\"excluded\":" +
         std::to_string(s.Get(LinkCounter(block, LinkSlot::WalkExcluded)) + s.Get(LinkCounter(block, LinkSlot::Excluded)));
  out += ",\"dangling\":" + std::to_string(s.Get(LinkCounter(block, LinkSlot::Dangling))) + "}";
}

}  // namespace

// Leaves out the same records as PrintOutcome, so the count matches the number of failure lines
// printed there.
std::size_t CountFailures(const FailureList& failures) {
  std::size_t n = 0;
  for (const PathNameStatus& f : failures)
    if (f.m_Error != kErrAlreadyExists) ++n;
  return n;
}

std::string ReportJson(const char* command, const CopyStatistics& s, bool cancelled, std::size_t failures) {
  std::string out = "{\"command\":\"";
  out += command;
  out += "\",\"cancelled\":";
  out += cancelled ? "true" : "false";
  out += ",\"failures\":" + std::to_string(failures);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", ElapsedSeconds(s.m_Begin, s.m_End));
  out += ",\"seconds\":";
  out += seconds;
  AppendRow(out, "folders", s,
            {{"total", Counter::FoldersTotal},
             {"copied", Counter::FoldersCreated},
             {"skipped", Counter::FoldersPresent},
             {"failed", Counter::FoldersCreateFailed},
             {"removed", Counter::FoldersRemoved},
             {"removeFailed", Counter::FoldersRemoveFailed},
             {"excluded", Counter::FoldersExcluded}});
  AppendRow(out, "files", s,
            {{"total", Counter::FilesTotal},
             {"copied", Counter::FilesCopied},
             {"linked", Counter::FilesLinked},
             {"skipped", Counter::FilesUnchanged},
             {"linkSkipped", Counter::FilesLinkPresent},
             {"failed", Counter::FilesFailed},
             {"linkFailed", Counter::FilesLinkFailed},
             {"removed", Counter::FilesRemoved},
             {"removeFailed", Counter::FilesRemoveFailed},
             {"excluded", Counter::FilesExcluded}});
  AppendRow(out, "bytes", s,
            {{"total", Counter::BytesTotal},
             {"copied", Counter::BytesCopied},
             {"linked", Counter::BytesLinked},
             {"skipped", Counter::BytesUnchanged},
             {"failed", Counter::BytesFailed},
             {"removed", Counter::BytesRemoved},
             {"excluded", Counter::BytesExcluded}});
  AppendLinkRow(out, "symlinks", s, LinkBlock::Symlink);
  AppendLinkRow(out, "junctions", s, LinkBlock::Junction);
  AppendLinkRow(out, "mountPoints", s, LinkBlock::MountPoint);
  AppendLinkRow(out, "otherReparsePoints", s, LinkBlock::Reparse);
  out += "}\n";
  return out;
}

void PrintOutcome(const char* command, const CopyStatistics& statistics, const FailureList& failures,
                  std::uint32_t reportMode, bool json, bool quiet, bool cancelled) {
  std::string lines;
  for (const PathNameStatus& failure : failures) {
    if (failure.m_Error == kErrAlreadyExists) continue;
    std::u16string line = FailureLineText(failure);
    // The error's text is to follow on the same line, so the line end is removed here and added
    // again after it.
    line.pop_back();  // the LF
    lines += Utf16ToUtf8(line) + ": " + ErrorText(failure.m_Error) + "\n";
  }
  // Standard output may be buffered, so what the run has printed is pushed out first; otherwise
  // the failure lines could appear before it on a shared terminal.
  std::fflush(stdout);
  std::fputs(lines.c_str(), stderr);
  // Quiet drops the report alone; the failures above are already out.
  if (quiet) return;
  if (json) {
    std::fputs(ReportJson(command, statistics, cancelled, CountFailures(failures)).c_str(), stdout);
  } else {
    std::fputs(Utf16ToUtf8(ReportText(statistics, reportMode, platform::UserDigitGrouping(), ByteUnits::Progress)).c_str(), stdout);
  }
  std::fflush(stdout);
}

// The choice is made here once; the returned function captures nothing, so it can outlive this
// call.
DeleteObserver RemovalPrinter(bool json, bool quiet) {
  if (!json && !quiet) return [](const DeleteNotice& notice) { platform::PrintToConsole(notice.m_Line); };
  return [](const DeleteNotice& notice) {
    if (notice.m_Failure) std::fputs(Utf16ToUtf8(notice.m_Line).c_str(), stderr);
  };
}

}  // namespace tnv::tool
