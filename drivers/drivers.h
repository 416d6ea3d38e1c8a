// The drivers of the multi-item operations: smart move (r), smart copy (s),
// smart clone (t), Tempvault copy (v) and mirror (w). A driver runs on the
// main thread; it walks the source trees on walk threads when the job asks
// for it, estimates the work, runs the operation on a worker thread while it
// pumps the progress display and watches for cancel, and writes the failures
// and the statistics report into the operation log.
//
// The drivers take containers that the caller filled in any way, a job read
// from the helper's argument file or a walk made by a front end such as tnv,
// and a Progressbar of the caller's choice. The helper's commands that read
// their jobs from the argument file are uachelper/driver_commands.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/model/file_info_container.h"
#include "engine/model/operation_kind.h"
#include "platform/error_codes.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progressbar.h"

namespace tnv {

// Wait intervals of the phases, in milliseconds.
inline constexpr std::uint32_t kRunInterval = 250;
inline constexpr std::uint32_t kMirrorWalkInterval = 125;
inline constexpr std::uint32_t kTempvaultWalkInterval = 50;

// What a driver needs besides its containers.
struct DriverContext {
  explicit DriverContext(Progressbar& bar) : m_Bar(bar) {}

  Progressbar& m_Bar;
  // The user's "gFlags": the smart move's log request (GF_LOGGING) and
  // its choice of link form (GF_ABSOLUTE_SYMLINKS).
  std::uint32_t m_GFlags = 0;
  // Where the dialog's window goes (none by default).
  WindowRect m_Rect;
  // Opens the operation log, anew or for appending; the temporary folder's
  // Tarnvell.log by default.
  std::function<ErrorCode(bool append, Utf16Writer& out)> m_OpenLog;
  // Shown after a Tempvault copy that hit the hard-link limit, with the first
  // such item's path; nothing when empty.
  std::function<void(std::u16string_view path)> m_TooManyLinks;
  // Hears of every change the run makes to the copy (not the walks, not the
  // clone a backup starts from); none by default.
  const ChangeListener* m_Changes = nullptr;
};

// What a driver run leaves for its caller (the report it wrote into the log,
// for a front end that shows it as well).
struct DriverOutcome {
  bool m_Cancelled = false;
  bool m_LogWritten = false;  // the log was open and received failures and report
  // A mirror whose removal was over the destination's m_RemovalLimit: the
  // items it would have removed (none were).
  std::uint64_t m_RemovalsWithheld = 0;
};

// s (kind 128) and t (kind 4) over one container.
DriverOutcome SmartCopyDriver(FileInfoContainer& job, OperationKind kind, DriverContext& context,
                              CopyStatistics& statistics, FailureList& failures);
// r over one container.
DriverOutcome SmartMoveDriver(FileInfoContainer& job, DriverContext& context, CopyStatistics& statistics,
                              FailureList& failures);
// w: `source` (job 1) mirrored onto `destination` (job 2). The report, and
// so `statistics` and `failures`, are those of the source; both containers
// are released (emptied) at the end.
DriverOutcome MirrorPairDriver(FileInfoContainer& source, FileInfoContainer& destination, DriverContext& context,
                               CopyStatistics& statistics, FailureList& failures);
// v: `previous` (job 1: the last backup and its clone) cloned, re-rooted on
// `target` and mirrored from `source` (job 2). The report, `statistics` and
// `failures`, are those of the source; both containers are released at the
// end.
DriverOutcome TempvaultDriver(FileInfoContainer& previous, FileInfoContainer& source, std::u16string_view target,
                              DriverContext& context, CopyStatistics& statistics, FailureList& failures);

// The two mirror phases, shared by v and w: MirrorDelete on `destination`,
// then, unless cancelled, MirrorCopy on `source`, both with `statistics`
// and `failures`. `overall` are the done counters across phases, advanced by
// the main thread only. True when cancelled.
bool RunMirror(FileInfoContainer& destination, FileInfoContainer& source, CopyStatistics& statistics,
               FailureList& failures, WorkDone& overall, Progressbar& bar);

// Releases two containers on two release threads at once and waits for both.
void ReleasePair(FileInfoContainer& first, FileInfoContainer& second);

}  // namespace tnv
