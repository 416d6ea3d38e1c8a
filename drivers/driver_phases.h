// The phases the drivers are made of: walking a container on a walk thread,
// running an operation on a worker thread, and pumping the display while a
// thread runs; the operation log's life in one driver run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "drivers/drivers.h"
#include "engine/model/file_info_container.h"
#include "platform/local_time.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"
#include "report/progressbar.h"

namespace tnv {

// Walks `container` on a walk thread (walk mode 0), pumping the display in
// preflight mode every `interval` ms; sets the display back to mode 0
// afterwards. True when the user cancelled.
bool WalkPhase(FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
               ProgressChannel& channel, Progressbar& bar, std::uint32_t interval, std::string_view pausePoint);
// The same walk over `anchors`, which the walk appends to the container's
// own (a caller that fills a container only by walking passes its anchors
// here and leaves the container's list empty).
bool WalkAnchorsPhase(FileInfoContainer& container, std::vector<AnchorPath> anchors, CopyStatistics& statistics,
                      FailureList& failures, ProgressChannel& channel, Progressbar& bar, std::uint32_t interval,
                      std::string_view pausePoint);

// One of two trees walked at the same time, with its anchors (appended to
// the container's own, as in WalkAnchorsPhase).
struct WalkSide {
  FileInfoContainer& m_Container;
  std::vector<AnchorPath> m_Anchors;
  CopyStatistics& m_Statistics;
  FailureList& m_Failures;
};
// Walks both sides at once, each on its own walk thread, so that the two
// trees of a mirror or a backup take the time of the longer walk only.
// True when the user cancelled (both walks have ended then too).
bool WalkTwoPhase(WalkSide first, WalkSide second, Progressbar& bar, std::uint32_t interval);

// Runs operation `kind` on a worker thread over the prepared container and
// pumps until it ends. With `overall`, the channel's growth is added to it
// before each pump and the pump shows it (a run of several phases), and the
// last growth is added at the end; without, the pump shows the channel's
// own counters. With `rect`, the window is placed after each pump that did
// not cancel. True when the user cancelled.
bool RunWorker(OperationKind kind, FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
               ProgressChannel& channel, Progressbar& bar, WorkDone* overall, WindowRect* rect,
               std::string_view pausePoint);

// Prepare with `kind` and an estimate, stored as the display's totals, then
// RunWorker with the channel's own counters and the window placement.
bool RunPhase(OperationKind kind, FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
              ProgressChannel& channel, Progressbar& bar, WindowRect& rect);

// The operation log of one driver run: opened once, handed to the
// containers, closed after the failures and the report.
class DriverLog {
 public:
  explicit DriverLog(DriverContext& context) : m_Context(context) {}
  // Opens the log anew (`append` false) or for appending, unless it is open.
  bool Open(bool append);
  bool IsOpen() const { return m_File.IsOpen(); }
  Utf16Writer* File() { return m_File.IsOpen() ? &m_File : nullptr; }
  // Writes the failure lines and the report, and closes the file; false when
  // the log was not open.
  bool Finish(const FailureList& failures, const CopyStatistics& statistics, std::uint32_t reportMode);

 private:
  DriverContext& m_Context;
  Utf16Writer m_File;
};

// The display's totals from an estimate.
void SetTotals(Progressbar& bar, const ProgressCounters& estimate);

}  // namespace tnv
