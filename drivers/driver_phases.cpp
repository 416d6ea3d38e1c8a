/*
 * Starts walks and operations on their own threads and keeps the calling thread pumping the
 * progress display until they end. Each phase reports through a ProgressChannel, which the pump
 * reads and through which the wait follows the thread. RunPhase chains the steps that a single
 * operation needs: estimate, totals, worker. DriverLog holds the log file that containers borrow
 * through File(), so it must outlive their use of that pointer.
 */
#include "drivers/driver_phases.h"

#include <vector>

#include "drivers/wait_for_threads.h"
#include "engine/plan/prepare.h"
#include "engine/run/worker_threads.h"
#include "report/operation_log.h"
#include "report/report_table.h"

namespace tnv {
namespace {

// Adds to `overall` how far the channel's counters grew since `seen`.
void AddGrowth(WorkDone& overall, WorkDone& seen, const WorkDone& now) {
  // Works on differences: if the channel stands at 100 points and later at 250, `overall` gains
  // 100 and then 150.
  overall.m_Points += now.m_Points - seen.m_Points;
  overall.m_Bytes += now.m_Bytes - seen.m_Bytes;
  overall.m_Items += now.m_Items - seen.m_Items;
  // Without this the next call would count the same work again.
  seen = now;
}

}  // namespace

void SetTotals(Progressbar& bar, const ProgressCounters& estimate) {
  bar.m_Totals.Store(estimate.m_Points.load(), estimate.m_Bytes.load(), estimate.m_Items.load());
}

bool WalkPhase(FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
               ProgressChannel& channel, Progressbar& bar, std::uint32_t interval, std::string_view pausePoint) {
  // The anchors go by value, so the thread has its own list while the walk appends to the
  // container's.
  return WalkAnchorsPhase(container, container.m_Anchors.m_Paths, statistics, failures, channel, bar, interval,
                          pausePoint);
}

bool WalkAnchorsPhase(FileInfoContainer& container, std::vector<AnchorPath> anchors, CopyStatistics& statistics,
                      FailureList& failures, ProgressChannel& channel, Progressbar& bar, std::uint32_t interval,
                      std::string_view pausePoint) {
  // Stays false when the thread cannot be started, so false means "not cancelled", not "walked".
  bool cancelled = false;
  if (StartWalkThread(std::move(anchors), container, statistics, failures, channel, pausePoint) == 0)
    cancelled = WaitForThreads({&channel}, interval, [&] { return bar.PumpWalk(channel); });
  bar.SetMode(platform::kProgressModeDefault);
  return cancelled;
}

bool WalkTwoPhase(WalkSide first, WalkSide second, Progressbar& bar, std::uint32_t interval) {
  // The threads use these local channels, so the function may return only once both walks have
  // ended.
  ProgressChannel firstChannel, secondChannel;
  const bool startedFirst = StartWalkThread(std::move(first.m_Anchors), first.m_Container, first.m_Statistics,
                                            first.m_Failures, firstChannel, "walk") == 0;
  const bool startedSecond = StartWalkThread(std::move(second.m_Anchors), second.m_Container,
                                             second.m_Statistics, second.m_Failures, secondChannel, "walk2") == 0;
  (void)startedFirst;  // a walk that did not start leaves its container as it was; its channel is ended
  (void)startedSecond;
  // The first tree's walk is the one shown.
  const bool cancelled =
      WaitForThreads({&firstChannel, &secondChannel}, interval, [&] { return bar.PumpWalk(firstChannel); });
  bar.SetMode(platform::kProgressModeDefault);
  return cancelled;
}

bool RunWorker(OperationKind kind, FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
               ProgressChannel& channel, Progressbar& bar, WorkDone* overall, WindowRect* rect,
               std::string_view pausePoint) {
  bool cancelled = false;
  // Starts at zero for each worker, matching a fresh channel; a channel that already holds counts
  // would have them added to `overall` again.
  WorkDone seen;
  if (StartOperationThread(kind, container, statistics, failures, channel, pausePoint) == 0) {
    cancelled = WaitForThreads({&channel}, kRunInterval, [&] {
      WorkDone shown = ChannelDone(channel);
      if (overall != nullptr) {
        AddGrowth(*overall, seen, shown);
        // The display then continues from the earlier phases instead of falling back to this
        // channel's own count.
        shown = *overall;
      }
      if (bar.PumpRun(channel, shown)) return true;
      if (rect != nullptr) (void)bar.PlaceWindow(*rect);
      return false;
    });
  }
  // The worker may have counted more between the last pump and its end. Without this last step the
  // next phase would start from too low a sum.
  if (overall != nullptr) AddGrowth(*overall, seen, ChannelDone(channel));
  return cancelled;
}

bool RunPhase(OperationKind kind, FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
              ProgressChannel& channel, Progressbar& bar, WindowRect& rect) {
  // The estimate must be stored as totals before the worker starts, as the first pump already
  // shows progress against them.
  ProgressCounters estimate;
  (void)Prepare(container, kind, statistics, &estimate);
  SetTotals(bar, estimate);
  return RunWorker(kind, container, statistics, failures, channel, bar, nullptr, &rect, "run");
}

bool DriverLog::Open(bool append) {
  // A second call changes nothing and ignores `append`, so a driver may ask again before a later
  // phase.
  if (m_File.IsOpen()) return true;
  const ErrorCode opened =
      m_Context.m_OpenLog ? m_Context.m_OpenLog(append, m_File) : OpenOperationLog(append, m_File);
  // Both tests are needed because an opener supplied by the context could return 0 without opening
  // the file.
  return opened == 0 && m_File.IsOpen();
}

bool DriverLog::Finish(const FailureList& failures, const CopyStatistics& statistics, std::uint32_t reportMode) {
  // Also the answer to a second call, since the first one closes the file.
  if (!m_File.IsOpen()) return false;
  (void)WriteFailures(m_File, failures);
  (void)WriteReport(m_File, statistics, reportMode);
  (void)m_File.Close();  // write errors of the log are not checked
  return true;
}

}  // namespace tnv
