#include "tools/tnv/tree_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "drivers/driver_phases.h"
#include "drivers/drivers.h"
#include "engine/copy/parallel_group_copy.h"
#include "engine/mirror/mirror_delete.h"
#include "engine/model/file_info_container.h"
#include "engine/model/outer_pattern.h"
#include "engine/plan/prepare.h"
#include "engine/run/worker_threads.h"
#include "links/delete_tree.h"
#include "links/path_forms.h"
#include "links/shell_path.h"
#include "platform/console_output.h"
#include "platform/copy_item.h"
#include "platform/file_names.h"
#include "platform/local_time.h"
#include "platform/privileges.h"
#include "platform/progress_dialog.h"
#include "platform/remove_directory.h"
#include "platform/text.h"
#include "platform/tree_directory.h"
#include "platform/utf16_writer.h"
#include "platform/volumes.h"
#include "report/copy_statistics.h"
#include "report/operation_log.h"
#include "report/progressbar.h"
#include "report/report_table.h"
#include "settings/tnv_settings.h"
#include "tools/tnv/argument_file_writer.h"
#include "tools/tnv/backup_vault.h"
#include "tools/tnv/change_lines.h"
#include "tools/tnv/error_text.h"
#include "tools/tnv/filtered_removal.h"
#include "tools/tnv/item_copy.h"
#include "tools/tnv/tree_destination.h"
#include "tools/tnv/tree_flags.h"
#include "tools/tnv/tree_report.h"
#include "tools/tnv/usage_error.h"

namespace tnv::tool {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// Everything one tree command run decides before it touches the disk.
struct TreeRun {
  TreeOptions m_Options;
  std::vector<TreePair> m_Pairs;
  JobOptions m_JobOptions;
  std::uint32_t m_GFlags = 0;
  std::string m_Name;  // "tnv copy", for messages
  std::shared_ptr<const PathFilter> m_Filter;  // the --exclude/--include rules; null: none
};

std::uint32_t UserGFlags() {
  SettingsStore store(SettingsProgram::Helper);
  store.SelectRoot(u"");
  (void)store.ReadTnvSettings();  // always 0: missing settings read as defaults
  return store.Settings().gFlags;
}

// A root as a job carries it: with the long-path prefix unless it has one
// or is a UNC path (on Linux the prefix is empty). The walk lists every item
// below a root in that form, and a two-sided operation finds an item's twin
// by its anchor's other root: a root without the prefix would find none, and
// a Windows mirror would remove and copy again everything the destination
// already holds.
std::u16string JobRoot(std::u16string_view path) {
  if (HasLongPathPrefix(path) || shellpath::IsUnc(path, kNativePathStyle)) return std::u16string(path);
  std::u16string root(LongPathPrefix());
  root += path;
  return root;
}

// A container ready to walk: the option words, the outer patterns, the
// destination's link limit, and one anchor per pair.
[[nodiscard]] bool FillJob(const TreeRun& run, FileInfoContainer& job, const std::vector<AnchorPath>& anchors,
                           std::string& error) {
  job.m_Options = run.m_JobOptions;
  job.m_Filter = run.m_Filter;
  for (const std::string& text : run.m_Options.m_SplicePatterns) {
    OuterPattern pattern;
    const std::u16string wide = Utf8ToUtf16(text);
    if (!OuterPattern::Compile(wide, pattern)) {
      error = "--splice-pattern '" + text + "' is not a valid extended regular expression";
      return false;
    }
    job.m_OuterPatternText.push_back(wide);
    job.m_OuterPatterns.push_back(std::move(pattern));
  }
  for (const AnchorPath& anchor : anchors) {
    AnchorPath inJobForm = anchor;
    inJobForm.m_Source = JobRoot(anchor.m_Source);
    inJobForm.m_Destination = JobRoot(anchor.m_Destination);
    job.m_Anchors.Append(inJobForm);
  }
  job.m_CopyThreads = run.m_Options.m_Threads.value_or(DefaultCopyThreads(job.m_ProcessorCount));
  // Hard links per file as the destination's file system allows them.
  if (!anchors.empty()) {
    std::uint32_t limit = 0;
    if (platform::HardLinkLimit(anchors.front().m_Destination, limit) == kErrSuccess && limit > 1)
      job.m_MaxLinks = limit;
  }
  return true;
}

// Where each pair's tree lands: the roots its change lines are relative to.
std::vector<std::u16string> DestinationRoots(const std::vector<TreePair>& pairs) {
  std::vector<std::u16string> roots;
  for (const TreePair& pair : pairs) roots.push_back(pair.m_Destination);
  return roots;
}

std::vector<AnchorPath> SourceAnchors(const std::vector<TreePair>& pairs) {
  std::vector<AnchorPath> anchors;
  for (const TreePair& pair : pairs) anchors.push_back(AnchorPath{pair.m_Source, pair.m_Destination, 0, 0, 0});
  return anchors;
}

// The operation log: the file --log names, else the settings' log in the
// temporary folder when "gFlags" asks for logging, else none.
// "-" is standard output. The lines are the same in either form; only their
// encoding differs (UTF-8 with LF, or the helper's UTF-16 with CR LF).
void SetUpLog(const TreeRun& run, DriverContext& context) {
  if (run.m_Options.m_LogFile.empty()) return;
  const Utf16Writer::Form form = run.m_Options.m_LogUtf16 ? Utf16Writer::Form::Text : Utf16Writer::Form::Utf8Text;
  if (run.m_Options.m_LogFile == "-") {
    // The drivers open the log once per phase; the stream gets one
    // byte-order mark, as a file does.
    auto opened = std::make_shared<bool>(false);
    context.m_OpenLog = [form, opened](bool, Utf16Writer& out) {
      const bool first = !*opened;
      *opened = true;
      return Utf16Writer::OpenStandardOutput(form, first, out);
    };
    return;
  }
  const std::u16string path = Utf8ToUtf16(run.m_Options.m_LogFile);
  context.m_OpenLog = [path, form](bool append, Utf16Writer& out) {
    return Utf16Writer::Open(path, form, append, out);
  };
}

// Walks a job whose walk the driver does not make itself (everything but
// backup mode, whose walk request the driver answers). The walk appends the
// anchors it walks, so they leave the container while it runs. True when
// cancelled.
bool WalkFirst(FileInfoContainer& job, CopyStatistics& statistics, FailureList& failures, Progressbar& bar) {
  if (job.m_Options.WalkRequested()) return false;
  std::vector<AnchorPath> anchors = std::move(job.m_Anchors.m_Paths);
  job.m_Anchors.Clear();
  ProgressChannel channel;
  return WalkAnchorsPhase(job, std::move(anchors), statistics, failures, channel, bar, kRunInterval, "walk");
}

// WalkFirst for two jobs at once (a mirror's or a backup's two trees), each
// on its own walk thread. True when cancelled.
bool WalkBoth(FileInfoContainer& first, CopyStatistics& firstStatistics, FailureList& firstFailures,
              FileInfoContainer& second, CopyStatistics& secondStatistics, FailureList& secondFailures,
              Progressbar& bar) {
  if (first.m_Options.WalkRequested() || second.m_Options.WalkRequested()) {
    // The driver walks a job that asks for it; walk the other one here.
    return WalkFirst(first, firstStatistics, firstFailures, bar) ||
           WalkFirst(second, secondStatistics, secondFailures, bar);
  }
  std::vector<AnchorPath> firstAnchors = std::move(first.m_Anchors.m_Paths);
  first.m_Anchors.Clear();
  std::vector<AnchorPath> secondAnchors = std::move(second.m_Anchors.m_Paths);
  second.m_Anchors.Clear();
  return WalkTwoPhase(WalkSide{first, std::move(firstAnchors), firstStatistics, firstFailures},
                      WalkSide{second, std::move(secondAnchors), secondStatistics, secondFailures}, bar,
                      kRunInterval);
}

int Finish(const TreeRun& run, const CopyStatistics& statistics, const FailureList& failures,
           std::uint32_t reportMode, bool cancelled) {
  // A log on standard output ends with the report already.
  const bool quiet = run.m_Options.m_Quiet || run.m_Options.m_LogFile == "-";
  PrintOutcome(run.m_Name.c_str(), statistics, failures, reportMode, run.m_Options.m_Json, quiet, cancelled);
  if (cancelled) {
    std::fprintf(stderr, "%s: cancelled; what was done so far stays\n", run.m_Name.c_str());
    return kExitCancelled;
  }
  const std::size_t failed = CountFailures(failures);
  if (failed != 0) {
    std::fprintf(stderr, "%s: %zu item%s failed\n", run.m_Name.c_str(), failed, failed == 1 ? "" : "s");
    return kExitFailures;
  }
  return kExitOk;
}

// What every run of a tree command has: the display, the drivers' context
// with the log, the report's statistics and failures, and when it began.
struct RunFrame {
  explicit RunFrame(const TreeRun& run, std::uint32_t gFlags) : m_Bar(ProgressDisplay(run)), m_Context(m_Bar) {
    m_Bar.SetTitle(Utf8ToUtf16(run.m_Name));
    m_Context.m_GFlags = gFlags;
    SetUpLog(run, m_Context);
  }
  // -v and --dry-run: the changes, shown as they are made, relative to the
  // roots the trees land in. --json keeps standard output to its one object.
  void ShowChanges(const TreeRun& run, const std::vector<std::u16string>& roots) {
    if (!ShowsChanges(run)) return;
    m_Changes = std::make_unique<ChangeLines>(roots);
    m_Context.m_Changes = m_Changes.get();
  }
  static bool ShowsChanges(const TreeRun& run) {
    return (run.m_Options.m_Itemize || run.m_Options.m_DryRun) && !run.m_Options.m_Json;
  }
  // The change lines on a terminal leave the display undrawn: two writers
  // of the same screen would tear each other's lines.
  static std::unique_ptr<platform::ProgressDialog> ProgressDisplay(const TreeRun& run) {
    if (ShowsChanges(run) && platform::StandardOutputIsTerminal()) return UndrawnProgressDisplay();
    return platform::CreateSystemProgressDialog();
  }
  // Closes the display; the statistics get the run's begin and, unless the
  // log's report recorded it, its end.
  void End() {
    m_Statistics.m_Begin = m_Begin;
    if (!m_Outcome.m_LogWritten) m_Statistics.m_End = platform::LocalTimeNow();
    m_Bar.End();
  }

  Progressbar m_Bar;
  std::unique_ptr<ChangeLines> m_Changes;
  DriverContext m_Context;
  CopyStatistics m_Statistics;
  FailureList m_Failures;
  DriverOutcome m_Outcome;
  const platform::SystemTime m_Begin = platform::LocalTimeNow();
};

// FillJob, with a usage message when it refuses.
[[nodiscard]] bool FillJobOrSay(const TreeRun& run, FileInfoContainer& job, const std::vector<AnchorPath>& anchors) {
  std::string error;
  if (FillJob(run, job, anchors, error)) return true;
  std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
  return false;
}

// `mountPointsLeftOut`, when given, receives the number of mount points the
// run left out (-x), as its report's Mount point row counts them.
int RunCopyOrClone(const TreeRun& run, OperationKind kind, std::uint64_t* mountPointsLeftOut = nullptr) {
  FileInfoContainer job;
  if (!FillJobOrSay(run, job, SourceAnchors(run.m_Pairs))) return kExitUsage;
  RunFrame f(run, run.m_GFlags);
  f.ShowChanges(run, DestinationRoots(run.m_Pairs));
  f.m_Outcome.m_Cancelled = WalkFirst(job, f.m_Statistics, f.m_Failures, f.m_Bar);
  if (!f.m_Outcome.m_Cancelled) f.m_Outcome = SmartCopyDriver(job, kind, f.m_Context, f.m_Statistics, f.m_Failures);
  f.End();
  if (mountPointsLeftOut != nullptr)
    *mountPointsLeftOut = f.m_Statistics.Get(LinkCounter(LinkBlock::MountPoint, LinkSlot::WalkExcluded)) +
                          f.m_Statistics.Get(LinkCounter(LinkBlock::MountPoint, LinkSlot::Excluded));
  return Finish(run, f.m_Statistics, f.m_Failures, kReportWithoutRemoved, f.m_Outcome.m_Cancelled);
}

int RunMirror(const TreeRun& run) {
  const TreePair& pair = run.m_Pairs.front();
  FileInfoContainer source, destination;
  // The destination's anchors lead from its root back to the source root.
  if (!FillJobOrSay(run, source, SourceAnchors(run.m_Pairs)) ||
      !FillJobOrSay(run, destination, {AnchorPath{pair.m_Destination, pair.m_Source, 0, 0, 0}}))
    return kExitUsage;
  if (run.m_Options.m_MaxDelete) destination.m_RemovalLimit = *run.m_Options.m_MaxDelete;
  // What the filters leave out is not seen in DEST either, so not removed
  // there, unless the user asks for it to go.
  if (run.m_Options.m_Filters.m_DeleteExcluded) destination.m_Filter.reset();
  KeepOutOfMounts(destination);
  RunFrame f(run, run.m_GFlags);
  f.ShowChanges(run, DestinationRoots(run.m_Pairs));
  CopyStatistics destinationStatistics;
  FailureList destinationFailures;
  // A destination that does not exist yet is an empty tree.
  if (IsExistingDirectory(pair.m_Destination))
    f.m_Outcome.m_Cancelled = WalkBoth(source, f.m_Statistics, f.m_Failures, destination, destinationStatistics,
                                       destinationFailures, f.m_Bar);
  else
    f.m_Outcome.m_Cancelled = WalkFirst(source, f.m_Statistics, f.m_Failures, f.m_Bar);
  if (!f.m_Outcome.m_Cancelled)
    f.m_Outcome = MirrorPairDriver(source, destination, f.m_Context, f.m_Statistics, f.m_Failures);
  f.End();
  // What could not be walked at the destination was not mirrored either.
  f.m_Failures.insert(f.m_Failures.end(), destinationFailures.begin(), destinationFailures.end());
  const int status = Finish(run, f.m_Statistics, f.m_Failures, kReportWithRemoved, f.m_Outcome.m_Cancelled);
  const std::uint64_t withheld = f.m_Outcome.m_RemovalsWithheld;
  if (withheld == 0) return status;
  std::fprintf(stderr, "%s: --max-delete %llu: %llu item%s would have been removed; nothing was removed\n",
               run.m_Name.c_str(), static_cast<unsigned long long>(*run.m_Options.m_MaxDelete),
               static_cast<unsigned long long>(withheld), withheld == 1 ? "" : "s");
  return status == kExitOk ? kExitFailures : status;
}

// Backups an earlier run left unfinished are the user's to look at: named
// once per run, never linked from, counted or removed.
void WarnOfUnfinishedBackups(const TreeRun& run, const std::u16string& vault) {
  for (const std::u16string& path : ListUnfinishedBackups(vault))
    std::fprintf(stderr, "%s: '%s' is an unfinished backup (its marker '%s' stands); it is left as it is\n",
                 run.m_Name.c_str(), Utf16ToUtf8(path).c_str(), Utf16ToUtf8(UnfinishedMarker(path)).c_str());
}

int RunBackup(const TreeRun& run) {
  const TreePair& pair = run.m_Pairs.front();
  const std::u16string& vault = pair.m_Destination;
  std::string error;
  // A plan makes no vault: a missing one is an empty one.
  if (!run.m_Options.m_DryRun && !EnsureVault(vault, error)) {
    std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
    return kExitFailures;
  }
  WarnOfUnfinishedBackups(run, vault);
  std::u16string previous;
  const std::vector<std::u16string> earlier = ListBackups(vault);
  if (!earlier.empty()) previous = earlier.back();
  std::u16string target;
  if (!NewBackupName(vault, platform::LocalTimeNow(), target, error)) {
    std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
    return kExitFailures;
  }

  RunFrame f(run, run.m_GFlags);
  f.ShowChanges(run, {target});
  FileInfoContainer source;
  if (!FillJobOrSay(run, source, {AnchorPath{pair.m_Source, target, 0, 0, 0}})) return kExitUsage;
  // Job 1 of a backup after the first: the newest backup, cloned into the
  // new one as hard links; job 2: the source, mirrored onto that clone, so
  // that only what changed becomes a new file.
  FileInfoContainer last;
  if (!previous.empty()) {
    TreeRun cloneRun = run;
    cloneRun.m_JobOptions.m_MergeDuplicates = false;
    if (!FillJobOrSay(cloneRun, last, {AnchorPath{previous, target, 0, 0, 0}})) return kExitUsage;
  }
  // Nothing of the new backup exists yet; from here until it is usable the
  // marker says it is unfinished, even when the process is killed.
  if (!run.m_Options.m_DryRun && !MarkUnfinished(target, error)) {
    std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
    return kExitFailures;
  }
  if (previous.empty()) {
    // The first backup is a full copy.
    f.m_Outcome.m_Cancelled = WalkFirst(source, f.m_Statistics, f.m_Failures, f.m_Bar);
    if (!f.m_Outcome.m_Cancelled)
      f.m_Outcome = SmartCopyDriver(source, kOpSmartCopy, f.m_Context, f.m_Statistics, f.m_Failures);
  } else {
    CopyStatistics previousStatistics;
    FailureList previousFailures;
    f.m_Outcome.m_Cancelled =
        WalkBoth(last, previousStatistics, previousFailures, source, f.m_Statistics, f.m_Failures, f.m_Bar);
    // What could not be read of the earlier backup is not cloned; the mirror
    // then copies it afresh from the source, so nothing is lost by it.
    if (!f.m_Outcome.m_Cancelled)
      f.m_Outcome = TempvaultDriver(last, source, target, f.m_Context, f.m_Statistics, f.m_Failures);
  }
  f.End();
  const int status = Finish(run, f.m_Statistics, f.m_Failures, previous.empty() ? kReportWithoutRemoved : kReportWithRemoved,
                            f.m_Outcome.m_Cancelled);
  if (!run.m_Options.m_Quiet && !run.m_Options.m_Json)
    std::printf(run.m_Options.m_DryRun ? "backup (not made, a dry run): %s\n" : "backup: %s\n",
                Utf16ToUtf8(target).c_str());
  if (run.m_Options.m_DryRun) return status;
  // A cancelled run's folder stays marked unfinished: the user decides.
  if (f.m_Outcome.m_Cancelled && IsExistingDirectory(target)) return status;
  // Otherwise the backup is usable (failed items included, as their lines
  // say), or there is no folder to mark: the marker goes.
  if (!MarkFinished(target, error)) {
    std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
    return status == kExitOk ? kExitFailures : status;
  }
  if (run.m_Options.m_Keep && !f.m_Outcome.m_Cancelled && (status == kExitOk || status == kExitFailures)) {
    if (!PruneBackups(vault, *run.m_Options.m_Keep, target,
                      RemovalPrinter(run.m_Options.m_Json, run.m_Options.m_Quiet), error)) {
      std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
      return kExitFailures;
    }
  }
  return status;
}

// The mount points below the folder `path` that a deletion left there,
// found through the folders it left: each is named, none is entered.
void CollectMountPoints(platform::TreeDirectory& directory, std::u16string& path, std::vector<std::u16string>& out) {
  platform::TreeEntry entry;
  while (directory.Next(entry)) {
    if ((entry.m_Attributes & kAttrDirectory) == 0) continue;
    const std::size_t cut = path.size();
    path += Separator(kNativePathStyle);
    path += entry.m_Name;
    if (entry.m_IsMountRoot) {
      out.emplace_back(WithoutLongPathPrefix(path));
    } else {
      // OpenChild refuses links and other volumes: nothing else is followed.
      platform::TreeDirectory child;
      if (child.OpenChild(directory, entry.m_Name) == kErrSuccess) CollectMountPoints(child, path, out);
    }
    path.resize(cut);
  }
}

std::vector<std::u16string> MountPointsBelow(const std::u16string& root) {
  std::vector<std::u16string> out;
  platform::TreeDirectory top;
  if (top.Open(root) != kErrSuccess) return out;
  std::u16string path = root;
  CollectMountPoints(top, path, out);
  return out;
}

// Walks the job's trees and runs the smart move's link re-aiming on them,
// with the report; it logs as the settings say, or into --log. `shownRoots`
// are the trees the change lines are relative to.
int RunLinkReaiming(const TreeRun& run, FileInfoContainer& job, const std::vector<std::u16string>& shownRoots) {
  std::uint32_t gFlags = run.m_GFlags & ~GF_LOGGING;
  if (!run.m_Options.m_LogFile.empty()) gFlags |= GF_LOGGING;
  RunFrame f(run, gFlags);
  f.ShowChanges(run, shownRoots);
  f.m_Outcome.m_Cancelled = WalkFirst(job, f.m_Statistics, f.m_Failures, f.m_Bar);
  if (!f.m_Outcome.m_Cancelled) f.m_Outcome = SmartMoveDriver(job, f.m_Context, f.m_Statistics, f.m_Failures);
  f.End();
  return Finish(run, f.m_Statistics, f.m_Failures, kReportWithoutRemoved, f.m_Outcome.m_Cancelled);
}

// Re-aims the links of a tree moved by a rename, where they are: anchor 0
// walks the moved tree (its destination, the old place, is what the smart
// move removes when it is left empty, and it is gone already); anchor 1, not
// walked, turns targets inside the old place into targets inside the new.
int ReaimMovedTree(const TreeRun& run, const TreePair& pair) {
  FileInfoContainer job;
  if (!FillJobOrSay(run, job,
                    {AnchorPath{pair.m_Destination, pair.m_Source, 0, 0, 0},
                     AnchorPath{pair.m_Source, pair.m_Destination, 0, 0, kAnchorStateNoWalk}}))
    return kExitUsage;
  return RunLinkReaiming(run, job, DestinationRoots(run.m_Pairs));
}

// Whether SOURCE and DEST lie on one file system, so that a move renames.
bool RenamesInPlace(const TreePair& pair) {
  std::uint64_t source = 0, destination = 0;
  return platform::VolumeOfNearestExisting(pair.m_Source, source) == kErrSuccess &&
         platform::VolumeOfNearestExisting(pair.m_Destination, destination) == kErrSuccess &&
         source == destination;
}

// A move's dry run: nothing is renamed. On one file system the links that
// the re-aiming after the rename would change are planned where the tree
// lies now, as it lies now (the same names below the tree's root); across
// file systems the copy is planned, and the source stays.
int PlanMove(const TreeRun& run) {
  const TreePair& pair = run.m_Pairs.front();
  if (run.m_Filter || !RenamesInPlace(pair)) {
    TreeRun copyRun = run;
    if (!run.m_Options.m_Outer) copyRun.m_JobOptions.m_OuterLinks = OuterLinkHandling::Splice;
    return RunCopyOrClone(copyRun, kOpSmartCopy);
  }
  FileInfoContainer job;
  if (!FillJobOrSay(run, job,
                    {AnchorPath{pair.m_Source, pair.m_Destination, 0, 0, 0},
                     AnchorPath{pair.m_Source, pair.m_Destination, 0, 0, kAnchorStateNoWalk}}))
    return kExitUsage;
  return RunLinkReaiming(run, job, {pair.m_Source});
}

// After a filtered move's copy: the source loses what was copied, and keeps
// what the filters left out (a rename would have taken it along).
int RemoveFilteredSource(const TreeRun& run, const TreePair& pair) {
  TreeRun walkRun = run;
  // Links are removed as themselves, never walked through.
  walkRun.m_JobOptions.m_OuterLinks = OuterLinkHandling::Splice;
  FileInfoContainer walked;
  if (!FillJobOrSay(walkRun, walked, {AnchorPath{pair.m_Source, pair.m_Source, 0, 0, 0}})) return kExitUsage;
  KeepOutOfMounts(walked);
  CopyStatistics statistics;
  FailureList failures;
  {
    Progressbar bar;
    if (WalkFirst(walked, statistics, failures, bar)) {
      std::fprintf(stderr, "%s: cancelled; the source '%s' is kept as it is\n", run.m_Name.c_str(),
                   Utf16ToUtf8(pair.m_Source).c_str());
      return kExitCancelled;
    }
  }
  const std::unique_ptr<DestinationTree> sourceTree = MakeDiskTreeAt(pair.m_Source);
  const FilteredRemoval removal = RemoveWalkedItems(walked, pair.m_Source, *sourceTree,
                                                    RemovalPrinter(run.m_Options.m_Json, run.m_Options.m_Quiet));
  if (IsExistingDirectory(pair.m_Source) && !run.m_Options.m_Quiet && !run.m_Options.m_Json)
    std::printf("kept %s: it holds what the filters left out\n", Utf16ToUtf8(pair.m_Source).c_str());
  if (removal.m_Failed != 0 || !failures.empty()) {
    std::fprintf(stderr, "%s: copied, but the source '%s' could not be removed whole\n", run.m_Name.c_str(),
                 Utf16ToUtf8(pair.m_Source).c_str());
    return kExitFailures;
  }
  return kExitOk;
}

int RunMove(const TreeRun& run) {
  const TreePair& pair = run.m_Pairs.front();
  if (run.m_Options.m_DryRun) return PlanMove(run);
  // A rename takes the whole tree along: with filters, the move copies and
  // then removes what it copied.
  const ErrorCode renamed =
      run.m_Filter ? kErrNotSameDevice : platform::MoveName(pair.m_Source, pair.m_Destination);
  if (renamed == kErrSuccess) return ReaimMovedTree(run, pair);
  if (renamed != kErrNotSameDevice) {
    std::fprintf(stderr, "%s: cannot move '%s' to '%s': %s\n", run.m_Name.c_str(),
                 Utf16ToUtf8(pair.m_Source).c_str(), Utf16ToUtf8(pair.m_Destination).c_str(),
                 ErrorText(renamed).c_str());
    return kExitFailures;
  }
  // Another file system: a smart copy (which re-aims the inner links itself),
  // then the source goes, only when everything arrived.
  // A move keeps the links that lead out of the tree as they are, unless
  // told otherwise: cropping them would lose them with the source.
  TreeRun copyRun = run;
  if (!run.m_Options.m_Outer) {
    copyRun.m_JobOptions.m_OuterLinks = OuterLinkHandling::Splice;
  }
  std::uint64_t mountPointsLeftOut = 0;
  const int copied = RunCopyOrClone(copyRun, kOpSmartCopy, &mountPointsLeftOut);
  if (copied != kExitOk) {
    std::fprintf(stderr, "%s: the source '%s' is kept, since the copy was not complete\n", run.m_Name.c_str(),
                 Utf16ToUtf8(pair.m_Source).c_str());
    return copied;
  }
  if (run.m_Filter) return RemoveFilteredSource(run, pair);
  std::u16string source = pair.m_Source;
  DeleteCounters counters;
  // Always "done"; whether it worked shows below. The deletion never enters
  // nor removes a mount point: a mount the copy left out stays, and so does
  // the volume behind one whose content was copied.
  (void)DeleteTree(source, counters, RemovalPrinter(run.m_Options.m_Json, run.m_Options.m_Quiet));
  const std::vector<std::u16string> mounts = MountPointsBelow(source);
  if (!mounts.empty()) {
    if (mountPointsLeftOut != 0)
      std::fprintf(stderr, "%s: %llu mount point%s left out of the copy (-x) stay%s in the source '%s', with the "
                   "folders above %s:\n",
                   run.m_Name.c_str(), static_cast<unsigned long long>(mountPointsLeftOut),
                   mountPointsLeftOut == 1 ? "" : "s", mountPointsLeftOut == 1 ? "s" : "",
                   Utf16ToUtf8(pair.m_Source).c_str(), mountPointsLeftOut == 1 ? "it" : "them");
    else
      std::fprintf(stderr, "%s: copied, but mount points stay in the source '%s', with the folders above "
                   "them; a move neither unmounts nor empties another volume:\n",
                   run.m_Name.c_str(), Utf16ToUtf8(pair.m_Source).c_str());
    for (const std::u16string& mount : mounts) std::fprintf(stderr, "  '%s'\n", Utf16ToUtf8(mount).c_str());
    return kExitFailures;
  }
  const ErrorCode removed = platform::RemoveDirectory(source);
  if (removed != kErrSuccess) {
    std::fprintf(stderr, "%s: copied, but the source '%s' could not be removed: %s\n", run.m_Name.c_str(),
                 Utf16ToUtf8(source).c_str(), ErrorText(removed).c_str());
    return kExitFailures;
  }
  return kExitOk;
}

// --argument-file: the same operation as the helper's record, written
// instead of run. Without backup mode the trees are walked here and the
// jobs list every entry; in backup mode the jobs ask the helper to walk.
int WriteArgumentFileFor(const TreeRun& run) {
  const TreePair& pair = run.m_Pairs.front();
  std::string error;
  std::vector<std::unique_ptr<FileInfoContainer>> jobs;
  std::u16string target;
  char letter = 's';
  auto addJob = [&](std::vector<AnchorPath> anchors) {
    jobs.push_back(std::make_unique<FileInfoContainer>());
    return FillJob(run, *jobs.back(), anchors, error);
  };
  // One anchor, pushed rather than listed in braces: GCC 12 at -O3 warns of
  // an initializer list's string temporaries (-Wmaybe-uninitialized).
  auto addOneJob = [&](const std::u16string& source, const std::u16string& destination) {
    std::vector<AnchorPath> anchors;
    anchors.push_back(AnchorPath{source, destination, 0, 0, 0});
    return addJob(std::move(anchors));
  };
  bool filled = true;
  switch (run.m_Options.m_Command) {
    case TreeCommand::Copy:
    case TreeCommand::Clone:
      letter = run.m_Options.m_Command == TreeCommand::Copy ? 's' : 't';
      filled = addJob(SourceAnchors(run.m_Pairs));
      break;
    case TreeCommand::Mirror:
      letter = 'w';
      filled = addJob(SourceAnchors(run.m_Pairs)) &&
               addOneJob(pair.m_Destination, pair.m_Source);
      if (filled) KeepOutOfMounts(*jobs.back());
      if (filled && run.m_Options.m_Filters.m_DeleteExcluded) jobs.back()->m_Filter.reset();
      break;
    case TreeCommand::Backup: {
      if (!EnsureVault(pair.m_Destination, error) ||
          !NewBackupName(pair.m_Destination, platform::LocalTimeNow(), target, error)) {
        std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
        return kExitFailures;
      }
      const std::vector<std::u16string> earlier = ListBackups(pair.m_Destination);
      if (earlier.empty()) {
        filled = addOneJob(pair.m_Source, target);
      } else {
        letter = 'v';
        filled = addOneJob(earlier.back(), target) &&
                 addOneJob(pair.m_Source, target);
      }
      break;
    }
    case TreeCommand::Move:
      letter = 'r';
      filled = addJob(SourceAnchors(run.m_Pairs));
      break;
  }
  if (!filled) {
    std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
    return kExitUsage;
  }
  FailureList failures;
  std::vector<const FileInfoContainer*> written;
  {
    Progressbar bar;
    for (auto& job : jobs) {
      CopyStatistics statistics;
      // A destination that does not exist yet is an empty tree.
      const bool exists = job->m_Anchors.Empty() || IsExistingDirectory(job->m_Anchors[0].m_Source);
      if (exists && WalkFirst(*job, statistics, failures, bar)) {
        std::fprintf(stderr, "%s: cancelled; nothing written\n", run.m_Name.c_str());
        return kExitCancelled;
      }
      written.push_back(job.get());
    }
  }
  // The helper's mirror record has no field for the source folders the walk
  // could not list: run from the file, it would remove their counterparts.
  if (letter == 'w' && !jobs.front()->m_UnlistedFolders.empty()) {
    std::fprintf(stderr, "%s: cannot write '%s': SOURCE folder '%s' could not be read, which an argument file cannot carry\n",
                 run.m_Name.c_str(), run.m_Options.m_ArgumentFile.c_str(),
                 Utf16ToUtf8(jobs.front()->m_UnlistedFolders.front()).c_str());
    return kExitFailures;
  }
  if (const std::optional<UncarriedText> uncarried = FindUncarriedText(written, target)) {
    std::fprintf(stderr, "%s: cannot write '%s': '%s' %s, which an argument file cannot carry\n", run.m_Name.c_str(),
                 run.m_Options.m_ArgumentFile.c_str(), Utf16ToUtf8(uncarried->m_Text).c_str(),
                 uncarried->m_Why.c_str());
    return kExitFailures;
  }
  const ErrorCode result =
      WriteArgumentFile(Utf8ToUtf16(run.m_Options.m_ArgumentFile), letter, written, target, failures);
  if (result != kErrSuccess) {
    std::fprintf(stderr, "%s: cannot write '%s': %s\n", run.m_Name.c_str(), run.m_Options.m_ArgumentFile.c_str(),
                 ErrorText(result).c_str());
    return kExitFailures;
  }
  PrintOutcome(run.m_Name.c_str(), CopyStatistics(), failures, kReportWithoutRemoved, false, true, false);
  if (!run.m_Options.m_Quiet)
    std::printf("wrote %s; run it with: TnvUacHelper %s\n", run.m_Options.m_ArgumentFile.c_str(),
                run.m_Options.m_ArgumentFile.c_str());
  return CountFailures(failures) == 0 ? kExitOk : kExitFailures;
}

}  // namespace

int RunTreeCommand(TreeCommand command, const std::vector<std::string>& args) {
  TreeRun run;
  run.m_Name = std::string("tnv ") + TreeCommandName(command);
  std::string error;
  if (!ParseTreeOptions(command, args, run.m_Options, error)) {
    return UsageError(run.m_Name, error);
  }
  if (run.m_Options.m_Help) {
    std::fputs(TreeCommandUsage(command), stdout);
    return kExitOk;
  }
  // Copying files rather than trees: as cp -a copies them, in a run of its
  // own; folders and files together are refused rather than half done.
  if (command == TreeCommand::Copy) {
    const SourceKinds kinds = ClassifySources(run.m_Options);
    if (kinds == SourceKinds::Mixed) {
      std::fprintf(stderr, "%s: SOURCEs mix directories and files; copy them in separate runs\n", run.m_Name.c_str());
      return kExitUsage;
    }
    if (kinds == SourceKinds::Items)
      return RunItemCopy(run.m_Options, run.m_Name, ComputeJobOptions(run.m_Options, UserGFlags()));
  }
  std::vector<std::string> warnings;
  if (!ResolveTreePairs(run.m_Options, run.m_Pairs, error, &warnings)) {
    std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
    return kExitUsage;
  }
  for (const std::string& warning : warnings) std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), warning.c_str());
  run.m_GFlags = UserGFlags();
  run.m_JobOptions = ComputeJobOptions(run.m_Options, run.m_GFlags);
  if (!BuildPathFilter(run.m_Options.m_Filters, run.m_Filter, error)) {
    std::fprintf(stderr, "%s: %s\n", run.m_Name.c_str(), error.c_str());
    return kExitUsage;
  }
  // The helper's job has no filter section: a job whose entries are walked
  // here carries the filter's result, but the helper's own walk (backup
  // mode) would take in everything, and its move would take the whole
  // source along, what the filters leave out included.
  if (run.m_Filter && !run.m_Options.m_ArgumentFile.empty() &&
      (run.m_JobOptions.WalkRequested() || command == TreeCommand::Move)) {
    std::fprintf(stderr, "%s: filters cannot be written into an argument file %s: the helper would take in what they leave out\n",
                 run.m_Name.c_str(), command == TreeCommand::Move ? "for a move" : "in backup mode");
    return kExitUsage;
  }
  if (!run.m_Options.m_ArgumentFile.empty()) return WriteArgumentFileFor(run);
#ifdef _WIN32
  // Backup mode opens every item with its audit list, which no open gets
  // without the security privilege: refused before anything is written
  // rather than every item failing. (Linux asks no privilege for it: a user
  // copies what they may read.)
  if (run.m_JobOptions.m_BackupMode) {
    const platform::BackupPrivileges enabled = platform::EnableBackupPrivileges();
    if (!enabled.All()) {
      std::fprintf(stderr,
                   "%s: --backup-mode needs the backup, restore and security privileges, which cannot be enabled "
                   "(run it from an elevated prompt): %s\n",
                   run.m_Name.c_str(), ErrorText(enabled.m_LastError).c_str());
      return kExitUsage;
    }
  }
#endif
  // A dry run plans: the tree operations record and count every change
  // instead of making it; the changes are shown as -v shows a real run's,
  // and --log still gets the full log.
  if (run.m_Options.m_DryRun) run.m_JobOptions.m_Plan = true;

  switch (command) {
    case TreeCommand::Copy: return RunCopyOrClone(run, kOpSmartCopy);
    case TreeCommand::Clone: return RunCopyOrClone(run, kOpSmartClone);
    case TreeCommand::Mirror: return RunMirror(run);
    case TreeCommand::Backup: return RunBackup(run);
    case TreeCommand::Move: return RunMove(run);
  }
  return kExitUsage;
}

}  // namespace tnv::tool
