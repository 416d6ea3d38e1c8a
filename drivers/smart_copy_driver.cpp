// The drivers of one container: smart copy and smart clone (s, t) and smart
// move (r).
#include "drivers/driver_phases.h"
#include "drivers/drivers.h"
#include "engine/plan/prepare.h"
#include "platform/local_time.h"
#include "report/operation_log.h"
#include "report/report_table.h"
#include "settings/tnv_settings.h"

namespace tnv {

// Walks first when the options ask for it, then runs the operation, with both phases adding to the
// same statistics and failure list. A cancelled walk skips the run, but the end time is still
// taken and the log still finished.
DriverOutcome SmartCopyDriver(FileInfoContainer& job, OperationKind kind, DriverContext& context,
                              CopyStatistics& statistics, FailureList& failures) {
  DriverOutcome outcome;
  DriverLog log(context);
  const bool wantsLog = job.m_Options.m_WriteLog;
  statistics.m_Begin = platform::LocalTimeNow();
  ProgressChannel walkChannel;
  ProgressChannel runChannel;

  if (job.m_Options.WalkRequested()) {
    outcome.m_Cancelled = WalkPhase(job, statistics, failures, walkChannel, context.m_Bar, kRunInterval, "walk");
    if (wantsLog && log.Open(true)) (void)job.WriteAnchors(*log.File());
  } else if (wantsLog) {
    (void)log.Open(true);
  }
  // The job belongs to the caller and outlives the local log, so both borrowed pointers are set
  // just before the run and cleared again before the log is finished.
  job.m_Log = log.File();
  job.m_Changes = context.m_Changes;
  if (!outcome.m_Cancelled) {
    outcome.m_Cancelled = RunPhase(kind, job, statistics, failures, runChannel, context.m_Bar, context.m_Rect);
  }
  job.m_Log = nullptr;
  job.m_Changes = nullptr;
  statistics.m_End = platform::LocalTimeNow();
  outcome.m_LogWritten = log.Finish(failures, statistics, kReportWithoutRemoved);
  return outcome;
}

// Unlike SmartCopyDriver, this opens the log and writes its header before the walk, so the job
// already holds the log file while walking; m_Changes is handed over only after the walk.
DriverOutcome SmartMoveDriver(FileInfoContainer& job, DriverContext& context, CopyStatistics& statistics,
                              FailureList& failures) {
  DriverOutcome outcome;
  DriverLog log(context);
  statistics.m_Begin = platform::LocalTimeNow();
  ProgressChannel walkChannel;
  ProgressChannel runChannel;

  if ((context.m_GFlags & GF_LOGGING) != 0) {
    if (log.Open(false)) {
      job.m_Options.m_WriteLog = true;
      job.m_Log = log.File();
      WriteSmartMoveHeader(*log.File(), context.m_GFlags);
    } else {
      job.m_Options.m_LogThreshold = kLogThresholdBits;  // no item line is attempted
    }
  }
  if (job.m_Options.WalkRequested()) {
    // Relative symlinks are asked for unless GF_ABSOLUTE_SYMLINKS is set. The option must stand
    // before WalkPhase gets the job; without a walk it stays as the caller set it.
    if ((context.m_GFlags & GF_ABSOLUTE_SYMLINKS) == 0) job.m_Options.m_RelativeSymlinks = true;
    outcome.m_Cancelled = WalkPhase(job, statistics, failures, walkChannel, context.m_Bar, kRunInterval, "walk");
    if (log.IsOpen()) (void)job.WriteAnchors(*log.File());
  }
  job.m_Changes = context.m_Changes;
  if (!outcome.m_Cancelled) {
    outcome.m_Cancelled =
        RunPhase(kOpSmartMove, job, statistics, failures, runChannel, context.m_Bar, context.m_Rect);
  }
  job.m_Log = nullptr;
  job.m_Changes = nullptr;
  statistics.m_End = platform::LocalTimeNow();
  outcome.m_LogWritten = log.Finish(failures, statistics, kReportWithoutRemoved);
  return outcome;
}

}  // namespace tnv
