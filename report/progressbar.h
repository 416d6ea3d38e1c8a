// The main thread's side of the progress display: Progressbar wraps the
// system's progress dialog and turns what the workers report through their
// progress channels into dialog updates (the pumps), and the user's cancel
// into the pumps' answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/progress_dialog.h"
#include "report/progress_channel.h"

namespace tnv {

// Where the dialog's window is to appear: left, top, right, bottom in screen
// coordinates. A left value below 0 means that no place is given.
struct WindowRect {
  std::int32_t m_Left = -1;
  std::int32_t m_Top = 0;
  std::int32_t m_Right = 0;
  std::int32_t m_Bottom = 0;
};

// Three done counters as one pump shows them.
struct WorkDone {
  std::uint64_t m_Points = 0;
  std::uint64_t m_Bytes = 0;
  std::uint64_t m_Items = 0;
};

// A channel's own done counters.
WorkDone ChannelDone(const ProgressChannel& channel);

class Progressbar {
 public:
  // Starts the system's dialog; without one the bar does nothing and never
  // reports a cancel.
  Progressbar();
  // Starts the given dialog (none: no display).
  explicit Progressbar(std::unique_ptr<platform::ProgressDialog> dialog);
  // Stops and releases the dialog.
  virtual ~Progressbar();
  Progressbar(const Progressbar&) = delete;
  Progressbar& operator=(const Progressbar&) = delete;

  // Stops and releases the dialog; the bar then does nothing.
  void End();
  bool HasDialog() const { return m_Dialog != nullptr; }

  void SetMode(std::uint32_t mode);
  // The operation's name, where the display shows one.
  void SetTitle(std::u16string_view title);

  // During a walk: shows the channel's current item in preflight mode; true
  // when the user has cancelled.
  bool PumpWalk(ProgressChannel& channel);
  // During an operation: shows the channel's current item and `done` against
  // the totals; true when the user has cancelled.
  bool PumpRun(ProgressChannel& channel, const WorkDone& done);
  // Moves the window once to `rect` and shows it: false when no place is
  // given (left below 0). Sets rect's left to -1, so later calls do nothing.
  bool PlaceWindow(WindowRect& rect);
  // Shows `done` against the totals without anything else.
  void UpdateProgress(const WorkDone& done);
  // The dialog's status (kProgressStatusCancelled once cancelled); running
  // without a dialog.
  std::uint32_t GetOperationStatus();

  // The dialog's totals; the drivers store the work estimate here.
  ProgressCounters m_Totals;

 private:
  void ShowLocations();
  void ShowWindow();

  std::unique_ptr<platform::ProgressDialog> m_Dialog;
  PumpTexts m_Texts;  // what the pumps showed last
};

}  // namespace tnv
