/*
 * Copies operands that are not folders in two phases: first every source is paired with its full
 * destination path and checked, then the pairs are copied one after another. Any refusal comes
 * from the first phase, so a bad operand late in the list stops the run before an earlier one is
 * copied. The copies share one destination tree, one security buffer and one recorder, whose
 * statistics and failure list supply the report and the exit status. A separate classification
 * tells the caller whether the operands are items, trees or a mix.
 */
#include "tools/tnv/item_copy.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/copy/copy_single_item.h"
#include "engine/destination/destination_tree.h"
#include "engine/model/operation_context.h"
#include "engine/model/path_contains.h"
#include "links/path_style.h"
#include "platform/directory_walk.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "report/copy_statistics.h"
#include "report/report_table.h"
#include "report/result_recorder.h"
#include "tools/tnv/tree_destination.h"
#include "tools/tnv/tree_report.h"
#include "tools/tnv/usage_error.h"

namespace tnv::tool {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;
constexpr char16_t kSeparator = Separator(kNativePathStyle);

std::string Quoted(std::u16string_view path) {
  std::string quoted(1, '\'');
  quoted += Utf16ToUtf8(path);
  quoted += '\'';
  return quoted;
}

// Both paths are absolute, and the destination already includes the item's own name.
struct ItemPair {
  std::u16string m_Source;
  std::u16string m_Destination;
};

// The same item: one identity on one device, links not followed.
bool SameItem(std::u16string_view a, std::u16string_view b) {
  // A path whose status cannot be read makes the answer false, so a destination that does not
  // exist yet passes. Another hard link of the source has the same file id and device, and counts
  // as the same item.
  platform::ItemStatus first;
  platform::ItemStatus second;
  return platform::StatusOfPath(a, /*follow=*/false, first) == kErrSuccess &&
         platform::StatusOfPath(b, /*follow=*/false, second) == kErrSuccess && first.m_FileId == second.m_FileId &&
         first.m_Device == second.m_Device;
}

// The pairs by cp's rules, or false after telling why on standard error.
[[nodiscard]] bool ResolveItemPairs(const TreeOptions& options, const std::string& name, std::vector<ItemPair>& out,
                                    int& status) {
  // Set to the usage status up front so that every early return below carries it; only the last
  // lines change it to success.
  status = kExitUsage;
  auto refuse = [&](const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str());
    return false;
  };
  std::u16string destination;
  if (platform::AbsolutePath(Utf8ToUtf16(options.m_Destination), destination) != kErrSuccess)
    return refuse("cannot make " + Quoted(Utf8ToUtf16(options.m_Destination)) + " absolute");
  const bool destinationIsFolder = IsExistingDirectory(destination);
  if (destinationIsFolder && options.m_TargetIsCopy)
    return refuse("cannot overwrite directory " + Quoted(destination) + " with non-directory");
  const bool into = destinationIsFolder && !options.m_TargetIsCopy;
  // Beyond this point several sources imply a destination folder, so all pairs land in the same
  // folder. The choice of the tree's root in RunItemCopy depends on that.
  if (!into && options.m_Sources.size() > 1) {
    (void)UsageError(name, "target " + Quoted(destination) + " is not a directory");
    return false;
  }
  for (const std::string& text : options.m_Sources) {
    ItemPair pair;
    if (platform::AbsolutePath(Utf8ToUtf16(text), pair.m_Source) != kErrSuccess)
      return refuse("cannot make " + Quoted(Utf8ToUtf16(text)) + " absolute");
    // Links are not followed, so a symbolic link whose target is missing still counts as an
    // existing source.
    platform::ItemStatus own;
    if (platform::StatusOfPath(pair.m_Source, /*follow=*/false, own) != kErrSuccess)
      return refuse("SOURCE " + Quoted(pair.m_Source) + " does not exist");
    pair.m_Destination = destination;
    if (into) {
      // The root folder already ends in a separator: "/" and "a" give "/a", while "/d" and "a"
      // give "/d/a".
      if (pair.m_Destination.back() != kSeparator) pair.m_Destination += kSeparator;
      pair.m_Destination += LastComponent(pair.m_Source);
    }
    // The parent is not created here; without it the pair is refused.
    const std::u16string folder(FolderOf(pair.m_Destination));
    if (!IsExistingDirectory(folder))
      return refuse("DEST " + Quoted(pair.m_Destination) + ": the folder " + Quoted(folder) + " does not exist");
    if (SameItem(pair.m_Source, pair.m_Destination))
      return refuse(Quoted(pair.m_Source) + " and " + Quoted(pair.m_Destination) + " are the same file");
    // Sources "x/f" and "y/f" copied into "d" would both become "d/f", and the second would meet
    // the first one's copy. Each new pair is compared with all the earlier ones.
    for (const ItemPair& earlier : out)
      if (PathsEqual(earlier.m_Destination, pair.m_Destination))
        return refuse("SOURCEs " + Quoted(earlier.m_Source) + " and " + Quoted(pair.m_Source) + " would both become " +
                      Quoted(pair.m_Destination));
    out.push_back(std::move(pair));
  }
  status = kExitOk;
  return true;
}

}  // namespace

// Operands that cannot be resolved or found set neither flag. If that leaves both unset, the
// answer is Trees, which sends them to the tree command's own checks.
SourceKinds ClassifySources(const TreeOptions& options) {
  bool trees = false;
  bool items = false;
  for (const std::string& text : options.m_Sources) {
    std::u16string source;
    if (platform::AbsolutePath(Utf8ToUtf16(text), source) != kErrSuccess) continue;
    platform::ItemStatus own;
    if (platform::StatusOfPath(source, /*follow=*/false, own) != kErrSuccess) continue;
    // A link that leads to a folder stays a tree, as `tnv copy` has always
    // copied one.
    (IsExistingDirectory(source) ? trees : items) = true;
  }
  // The mix is tested first, since the line below would report it as Items.
  if (trees && items) return SourceKinds::Mixed;
  return items ? SourceKinds::Items : SourceKinds::Trees;
}

// Needs at least one source in the options, because the root folder is taken from the first pair.
int RunItemCopy(const TreeOptions& options, const std::string& name, const JobOptions& jobOptions) {
  // With both options given, the message names --log.
  if (!options.m_LogFile.empty() || !options.m_ArgumentFile.empty()) {
    std::fprintf(stderr, "%s: %s is taken for SOURCE directories only, not for files\n", name.c_str(),
                 options.m_LogFile.empty() ? "--argument-file" : "--log");
    return kExitUsage;
  }
  std::vector<ItemPair> pairs;
  int status = kExitOk;
  if (!ResolveItemPairs(options, name, pairs, status)) return status;

  // The recorder is built from these objects, so they are declared before it and are destroyed
  // after it.
  CopyStatistics statistics;
  FailureList failures;
  statistics.m_Begin = platform::LocalTimeNow();
  const LogSink noLog;  // an item's lines go to no log: --log is a tree's
  ResultRecorder record(statistics, failures, noLog);
  SecurityBuffer security(kInitialSecurityBufferSize);
  // Every pair lands in one folder (DEST, or the folder DEST is named in):
  // that folder is the destination tree's root, as the user named it.
  const std::unique_ptr<DestinationTree> tree = MakeDiskTreeAt(FolderOf(pairs.front().m_Destination));
  // The loop does not look at single results: after a failed item the next one is still tried, and
  // failures are counted from the list afterwards.
  for (const ItemPair& pair : pairs) CopySingleItem(*tree, pair.m_Source, pair.m_Destination, jobOptions, security, record);
  // Comes after the last copy because all the pairs go through this one tree.
  tree->RestoreFolderModes();
  statistics.m_End = platform::LocalTimeNow();

  PrintOutcome(name.c_str(), statistics, failures, kReportWithoutRemoved, options.m_Json, options.m_Quiet, false);
  const std::size_t failed = CountFailures(failures);
  // The report is printed before this test, so a run with failures still gives its full table or
  // JSON; the count goes to standard error and does not mix with it.
  if (failed == 0) return kExitOk;
  std::fprintf(stderr, "%s: %zu item%s failed\n", name.c_str(), failed, failed == 1 ? "" : "s");
  return kExitFailures;
}

}  // namespace tnv::tool
