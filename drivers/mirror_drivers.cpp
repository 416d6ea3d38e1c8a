// The two-sided drivers: mirror (w) and Tempvault copy (v), with the two
// mirror phases they share and the release of their two containers.
#include <vector>

#include "drivers/driver_phases.h"
#include "drivers/drivers.h"
#include "drivers/wait_for_threads.h"
#include "engine/mirror/mirror_delete.h"
#include "engine/plan/prepare.h"
#include "engine/run/worker_threads.h"
#include "platform/local_time.h"
#include "report/operation_log.h"
#include "report/report_table.h"

namespace tnv {
namespace {

void AddEstimate(ProgressCounters& sum, const ProgressCounters& part) {
  sum.Add(part.m_Points.load(), part.m_Bytes.load(), part.m_Items.load());
}

// What removing the previous backup's clone again would cost, as the mirror
// deletion counts it: 105 points for each file and directory, 1 for each
// reparse point; the files' bytes and 2; one item per entry.
void AddDeletionEstimate(ProgressCounters& sum, const FileInfoContainer& job) {
  std::uint64_t points = 0, bytes = 2;
  for (std::size_t i = 0; i < job.m_Entries.size(); ++i) {
    const FileInfo* entry = job.m_Entries[i];
    if (i < job.m_LinkStart) {
      points += 1;
    } else {
      points += 105;
      if (i < job.m_DirStart) bytes += entry->m_FileSize;
    }
  }
  sum.Add(points, bytes, job.m_Entries.size());
}

}  // namespace

void ReleasePair(FileInfoContainer& first, FileInfoContainer& second) {
  ProgressChannel firstChannel;
  ProgressChannel secondChannel;
  // A release that cannot be given a thread is done here; it changes no result.
  if (StartReleaseThread(first, firstChannel) != 0) (void)first.Clear();
  if (StartReleaseThread(second, secondChannel) != 0) (void)second.Clear();
  WaitEnded(firstChannel);
  WaitEnded(secondChannel);
}

bool RunMirror(FileInfoContainer& destination, FileInfoContainer& source, CopyStatistics& statistics,
               FailureList& failures, WorkDone& overall, Progressbar& bar) {
  destination.m_Reference = &source;
  BuildPathIndex(source);
  ProgressChannel deleteChannel;
  bool cancelled = RunWorker(kOpMirrorDelete, destination, statistics, failures, deleteChannel, bar, &overall,
                             nullptr, "mirror-delete");
  bar.UpdateProgress(overall);
  if (!cancelled) {
    source.m_Reference = &destination;
    BuildPathIndex(destination);
    ProgressChannel copyChannel;
    cancelled = RunWorker(kOpMirrorCopy, source, statistics, failures, copyChannel, bar, &overall, nullptr,
                          "mirror-copy");
    bar.UpdateProgress(overall);
  }
  destination.m_Reference = nullptr;
  source.m_Reference = nullptr;
  return cancelled;
}

DriverOutcome MirrorPairDriver(FileInfoContainer& source, FileInfoContainer& destination, DriverContext& context,
                               CopyStatistics& statistics, FailureList& failures) {
  DriverOutcome outcome;
  DriverLog log(context);
  const bool wantsLog = source.m_Options.m_WriteLog;
  CopyStatistics destinationStatistics;
  FailureList destinationFailures;
  statistics.m_Begin = platform::LocalTimeNow();

  if (source.m_Options.WalkRequested()) {
    KeepOutOfMounts(destination);
    outcome.m_Cancelled =
        WalkTwoPhase(WalkSide{source, source.m_Anchors.m_Paths, statistics, failures},
                     WalkSide{destination, destination.m_Anchors.m_Paths, destinationStatistics, destinationFailures},
                     context.m_Bar, kMirrorWalkInterval);
    if (wantsLog && log.Open(true)) (void)source.WriteAnchors(*log.File());
  } else if (wantsLog) {
    (void)log.Open(true);
  }

  if (!outcome.m_Cancelled) {
    ProgressCounters sourceEstimate, destinationEstimate, sum;
    (void)Prepare(source, kOpMirrorCopy, statistics, &sourceEstimate);
    (void)Prepare(destination, kOpMirrorDelete, destinationStatistics, &destinationEstimate);
    AddEstimate(sum, sourceEstimate);
    AddEstimate(sum, destinationEstimate);
    SetTotals(context.m_Bar, sum);
    source.m_Log = log.File();
    destination.m_Log = log.File();
    source.m_Changes = context.m_Changes;
    destination.m_Changes = context.m_Changes;
    WorkDone overall;
    outcome.m_Cancelled = RunMirror(destination, source, statistics, failures, overall, context.m_Bar);
    outcome.m_RemovalsWithheld = destination.m_RemovalsWithheld;
  }
  (void)context.m_Bar.PlaceWindow(context.m_Rect);
  source.m_Log = nullptr;
  destination.m_Log = nullptr;
  source.m_Changes = nullptr;
  destination.m_Changes = nullptr;
  ReleasePair(source, destination);
  statistics.m_End = platform::LocalTimeNow();
  outcome.m_LogWritten = log.Finish(failures, statistics, kReportWithRemoved);
  return outcome;
}

DriverOutcome TempvaultDriver(FileInfoContainer& previous, FileInfoContainer& source, std::u16string_view target,
                              DriverContext& context, CopyStatistics& statistics, FailureList& failures) {
  DriverOutcome outcome;
  DriverLog log(context);
  const bool wantsLog = source.m_Options.m_WriteLog;
  CopyStatistics previousStatistics;
  FailureList previousFailures;  // the walk of the last backup and the clone; not logged
  statistics.m_Begin = platform::LocalTimeNow();
  ProgressChannel previousChannel;
  ProgressChannel sourceChannel;

  if (previous.m_Options.WalkRequested()) {
    const bool walkSource = !previous.m_Anchors.Empty();
    (void)StartWalkThread(std::vector<AnchorPath>(previous.m_Anchors.m_Paths), previous, previousStatistics,
                          previousFailures, previousChannel, "walk");
    if (walkSource) {
      (void)StartWalkThread(std::vector<AnchorPath>(source.m_Anchors.m_Paths), source, statistics, failures,
                            sourceChannel, "walk2");
    }
    // The display shows the last backup's walk; a cancel there stops both.
    outcome.m_Cancelled = WaitForThreads({&previousChannel}, kTempvaultWalkInterval, [&] {
      if (!context.m_Bar.PumpWalk(previousChannel)) return false;
      sourceChannel.Cancel();
      return true;
    });
    if (WaitForThreads({&sourceChannel}, kTempvaultWalkInterval, [&] {
          return context.m_Bar.GetOperationStatus() == platform::kProgressStatusCancelled;
        }))
      outcome.m_Cancelled = true;
    // The source's walk adds to its anchors and reads its log sink as it
    // starts: both are touched here only once that walk has ended.
    if (wantsLog && log.Open(true)) {
      source.m_Log = log.File();
      (void)source.WriteAnchors(*log.File());
    }
    context.m_Bar.SetMode(platform::kProgressModeDefault);
  }

  if (!outcome.m_Cancelled) {
    // The clone of the last backup.
    ProgressCounters previousEstimate, sourceEstimate, sum;
    (void)Prepare(previous, kOpSmartClone, previousStatistics, &previousEstimate);
    (void)Prepare(source, kOpMirrorCopy, statistics, &sourceEstimate);
    AddEstimate(sum, previousEstimate);
    AddDeletionEstimate(sum, previous);
    AddEstimate(sum, sourceEstimate);
    SetTotals(context.m_Bar, sum);
    if (wantsLog) (void)log.Open(true);
    previous.m_Log = log.File();
    source.m_Log = log.File();
    WorkDone overall;
    ProgressChannel cloneChannel;
    previous.m_MirrorFollowsClone = true;
    outcome.m_Cancelled = RunWorker(kOpSmartClone, previous, previousStatistics, previousFailures, cloneChannel,
                                    context.m_Bar, &overall, nullptr, "clone");
    context.m_Bar.UpdateProgress(overall);

    if (!outcome.m_Cancelled) {
      // The clone becomes the new backup: its entries are re-rooted on the
      // target, with the source's roots as anchors, and the source is
      // mirrored onto it.
      std::vector<AnchorPath> anchors;
      anchors.reserve(source.m_Anchors.Size());
      for (const AnchorPath& anchor : source.m_Anchors.m_Paths) {
        AnchorPath rebased;
        rebased.m_Source = anchor.m_Source;
        rebased.m_Destination = anchor.m_Source;
        anchors.push_back(std::move(rebased));
      }
      Rebase(previous, target, anchors);
      source.m_DestinationSharesFiles = true;  // the clone's files are the last backup's
      // The changes to show are the mirror's: the clone only brings the last
      // backup over as it was.
      previous.m_Changes = context.m_Changes;
      source.m_Changes = context.m_Changes;
      outcome.m_Cancelled = RunMirror(previous, source, statistics, failures, overall, context.m_Bar);
    }
  }
  previous.m_Log = nullptr;
  source.m_Log = nullptr;
  previous.m_Changes = nullptr;
  source.m_Changes = nullptr;
  ReleasePair(source, previous);
  statistics.m_End = platform::LocalTimeNow();
  outcome.m_LogWritten = log.Finish(failures, statistics, kReportWithRemoved);
  if (context.m_TooManyLinks) {
    for (const PathNameStatus& failure : failures) {
      if (failure.m_Error == kErrTooManyLinks) {
        context.m_TooManyLinks(failure.m_Path);
        break;
      }
    }
  }
  return outcome;
}

}  // namespace tnv
