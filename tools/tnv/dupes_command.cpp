/*
 * Runs the command from options to exit status: it walks the operands into a container, prepares
 * it, lets duplicate merging sort and hash the entries, and collects the sets from the same range.
 * The volume serials must be saved between Prepare and the merge. What could not be read goes to
 * standard error before any result is printed. The sets then go either to LinkDupeSets, which
 * changes the disk unless it is a dry run, or to the text or JSON listing.
 */
#include "tools/tnv/dupes_command.h"

#include <cstdio>
#include <set>
#include <string>

#include "engine/dupes/merge_duplicates.h"
#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "links/path_forms.h"
#include "platform/terminal_progress.h"
#include "platform/text.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "tools/tnv/dupe_sets.h"
#include "tools/tnv/dupes_link.h"
#include "tools/tnv/dupes_options.h"
#include "tools/tnv/error_text.h"
#include "tools/tnv/json_text.h"
#include "tools/tnv/operand_walk.h"
#include "tools/tnv/usage_error.h"

namespace tnv::tool {
namespace {

constexpr int kExitOk = 0;
// Also the status of a walk that could not start or stopped early, and of a run in which a name
// could not be linked.
constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

// Together with kFailHardlink this code marks a record that ReportUnreadable tells as a notice and
// does not count.
constexpr ErrorCode kErrInvalidIndex = 1413;

void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string Plain(std::u16string_view path) { return Utf16ToUtf8(WithoutLongPathPrefix(path)); }

struct Totals {
  std::uint64_t m_Sets = 0;
  std::uint64_t m_Files = 0;
  std::uint64_t m_Names = 0;
  std::uint64_t m_Saving = 0;
  std::uint64_t m_Unreadable = 0;
};

// The unreadable count is handed in because the sets hold no trace of files that failed.
Totals Sum(const std::vector<DupeSet>& sets, std::uint64_t unreadable) {
  Totals t;
  t.m_Sets = sets.size();
  t.m_Unreadable = unreadable;
  for (const DupeSet& set : sets) {
    t.m_Files += set.m_Files.size();
    for (const DupeFile& file : set.m_Files) t.m_Names += file.m_Names.size();
    t.m_Saving += set.m_Saving;
  }
  return t;
}

// "3000 bytes" with --bytes, else "2.93 KiB": the units of the progress
// display, so that one run speaks one unit system.
std::string Size(std::uint64_t bytes, bool exact) {
  return exact ? std::to_string(bytes) + " bytes" : platform::FormatBytesForPeople(bytes);
}

void PrintText(const std::vector<DupeSet>& sets, const Totals& totals, bool exact) {
  std::string out;
  for (const DupeSet& set : sets) {
    out += std::to_string(set.m_Files.size()) + " files of " + Size(set.m_Size, exact) +
           " each; hard links would save " + Size(set.m_Saving, exact) + "\n";
    for (const DupeFile& file : set.m_Files) {
      out += "  " + Plain(file.m_Names.front()) + "\n";
      // Further names of the same file: already one file, nothing to save.
      for (std::size_t i = 1; i < file.m_Names.size(); ++i) out += "    = " + Plain(file.m_Names[i]) + "\n";
    }
    out += "\n";
    // Output is gathered and written once it passes 1 MiB. The check comes after a whole set, so
    // the buffer can exceed that by the length of one set.
    if (out.size() > (1u << 20)) {
      Write(out);
      out.clear();
    }
  }
  out += std::to_string(totals.m_Sets) + " sets, " + std::to_string(totals.m_Files) + " files; hard links would save " +
         Size(totals.m_Saving, exact) + "\n";
  Write(out);
}

void PrintJson(const std::vector<DupeSet>& sets, const Totals& totals) {
  std::string out;
  for (const DupeSet& set : sets) {
    // One object per line, with an inner array of names for each file. A set of 5-byte files on
    // one volume, one named a and b, the other c, gives size 5, fileCount 2, saving 5 and files
    // [["a","b"],["c"]].
    out += "{\"size\":" + std::to_string(set.m_Size) + ",\"fileCount\":" + std::to_string(set.m_Files.size()) +
           ",\"saving\":" + std::to_string(set.m_Saving) + ",\"files\":[";
    for (std::size_t f = 0; f < set.m_Files.size(); ++f) {
      out += f == 0 ? "[" : ",[";
      const std::vector<std::u16string>& names = set.m_Files[f].m_Names;
      for (std::size_t n = 0; n < names.size(); ++n) {
        if (n != 0) out += ',';
        AppendJsonString(out, WithoutLongPathPrefix(names[n]));
      }
      out += ']';
    }
    out += "]}\n";
    if (out.size() > (1u << 20)) {
      Write(out);
      out.clear();
    }
  }
  out += "{\"summary\":{\"sets\":" + std::to_string(totals.m_Sets) + ",\"files\":" + std::to_string(totals.m_Files) +
         ",\"names\":" + std::to_string(totals.m_Names) + ",\"saving\":" + std::to_string(totals.m_Saving) +
         ",\"unreadable\":" + std::to_string(totals.m_Unreadable) + "}}\n";
  Write(out);
}

// Tells on standard error what could not be read: the failure records of the
// walk and of the merge, and the files whose reading failed on the way.
// Gives their number.
std::uint64_t ReportUnreadable(const FailureList& failures, EntryIterator first, EntryIterator last) {
  std::uint64_t count = 0;
  std::set<std::u16string> recorded;
  for (const PathNameStatus& f : failures) {
    // Repeated identities cost only the knowledge of which names are linked; the files were not
    // unreadable. Skipping the count keeps such a record from changing the exit status.
    if (f.m_Kind == kFailHardlink && f.m_Error == kErrInvalidIndex) {
      std::fprintf(stderr, "tnv dupes: file identities on %s repeat with different sizes; its hard links count as separate files\n",
                   Utf16ToUtf8(f.m_Path).c_str());
      continue;
    }
    recorded.insert(f.m_Path);
    std::fprintf(stderr, "tnv dupes: cannot read %s: %s\n", Utf16ToUtf8(f.m_Path).c_str(), ErrorText(f.m_Error).c_str());
    ++count;
  }
  for (auto it = first; it != last; ++it) {
    const FileInfo* e = *it;
    if ((e->m_DupeState & DUPE_ERROR) == 0) continue;
    const std::u16string path(WithoutLongPathPrefix(e->m_Path.View()));
    // A file can have both a failure record and the error flag; one already told above is not told
    // or counted again.
    if (recorded.count(path) != 0) continue;
    std::fprintf(stderr, "tnv dupes: cannot read %s (read failed)\n", Utf16ToUtf8(path).c_str());
    ++count;
  }
  return count;
}

}  // namespace

int RunDupes(const std::vector<std::string>& args) {
  DupesOptions options;
  std::string error;
  if (!ParseDupesOptions(args, options, error)) {
    return UsageError("tnv dupes", error);
  }
  // Help is looked at only after parsing has succeeded, so a bad option beside it still ends in a
  // usage error.
  if (options.m_Help) {
    std::fputs(kDupesUsage, stdout);
    return kExitOk;
  }

  FileInfoContainer container;
  container.m_MinSize = static_cast<std::int64_t>(options.m_MinSize);
  if (!BuildPathFilter(options.m_Filters, container.m_Filter, error)) {
    std::fprintf(stderr, "tnv dupes: %s\n", error.c_str());
    return kExitUsage;
  }
  CopyStatistics statistics;
  FailureList failures;
  ErrorCode walked = kErrGenFailure;
  // A false result ends the run here. A walk that began but stopped is told by the separate code
  // in walked; the run then goes on with the entries it has.
  if (!WalkOperands("tnv dupes", options.m_Trees, container, statistics, failures, walked)) return kExitUnreadable;
  (void)Prepare(container, kOpSmartCopy, statistics);  // a fresh container: always 0

  VolumeOfEntry volumes;
  // Both iterators are used again after the merge, so nothing may add or remove entries in
  // between; reordering within the range is fine.
  const auto first = container.m_Entries.begin() + static_cast<std::ptrdiff_t>(container.m_LinkStart);
  const auto last = container.m_Entries.begin() + static_cast<std::ptrdiff_t>(container.m_DirStart);
  volumes.reserve(static_cast<std::size_t>(last - first));
  // Keyed by the entry's address and not its position, so the serials are still found after the
  // merge has reordered the range.
  for (auto it = first; it != last; ++it) volumes.emplace(*it, (*it)->m_VolumeSerial);

  std::size_t linkStart = container.m_LinkStart;
  std::size_t dirStart = container.m_DirStart;
  MergeReport merge;
  (void)MergeDuplicates(container, linkStart, dirStart, failures, statistics, &merge);  // nothing to do is no error
  const std::vector<DupeSet> sets = CollectDupeSets(first, last, volumes);

  // Flushed first, so that earlier output and the messages on standard error keep their order on a
  // shared terminal.
  std::fflush(stdout);
  if (walked != kErrSuccess) std::fprintf(stderr, "tnv dupes: the walk stopped: %s\n", ErrorText(walked).c_str());
  const std::uint64_t unreadable = ReportUnreadable(failures, first, last);
  if (options.m_Link) {
    // A walk that stopped saw only part of the trees: what it saw is still
    // equal, so it is merged all the same.
    std::vector<std::u16string> roots;
    for (const AnchorPath& anchor : container.m_Anchors.m_Paths) roots.push_back(anchor.m_Source);
    const LinkTotals linked = LinkDupeSets(sets, merge.m_KeptApart, roots, options.m_DryRun, options.m_Json);
    std::fflush(stdout);
    // Files kept apart on purpose are no failure and leave the status at 0; one name that could
    // not be linked makes it 1.
    return walked == kErrSuccess && unreadable == 0 && linked.m_Failed == 0 ? kExitOk : kExitUnreadable;
  }
  // Reached only without linking: the link branch prints its own summary and returns, so the two
  // reports never mix.
  const Totals totals = Sum(sets, unreadable);
  if (options.m_Json)
    PrintJson(sets, totals);
  else
    PrintText(sets, totals, options.m_Bytes);
  std::fflush(stdout);
  // Results are printed even when something could not be read; only the status tells a script that
  // they may be incomplete.
  return walked == kErrSuccess && unreadable == 0 ? kExitOk : kExitUnreadable;
}

}  // namespace tnv::tool
