/*
 * Drives the system's progress dialog for the main thread. The constructor starts the dialog and
 * End stops it; in between, each pump fetches the channel's texts, passes them to the dialog and
 * answers whether the user has cancelled. The pumps do not set the channel's cancel flag, so their
 * caller has to act on the answer. Having no dialog is a normal state that the public methods
 * check for, while ShowLocations and ShowWindow rely on their callers' check.
 */
#include "report/progressbar.h"

#include <utility>

namespace tnv {

WorkDone ChannelDone(const ProgressChannel& channel) {
  return {channel.m_PointsDone.load(std::memory_order_relaxed), channel.m_BytesDone.load(std::memory_order_relaxed),
          channel.m_ItemsDone.load(std::memory_order_relaxed)};
}

Progressbar::Progressbar() : Progressbar(platform::CreateSystemProgressDialog()) {}

Progressbar::Progressbar(std::unique_ptr<platform::ProgressDialog> dialog) : m_Dialog(std::move(dialog)) {
  if (!m_Dialog) return;
  m_Dialog->StartProgressDialog(platform::kProgressModal | platform::kProgressAutoTime);
  m_Dialog->SetMode(platform::kProgressModeDefault);
  m_Dialog->SetOperation(platform::kProgressActionCopying);
}

Progressbar::~Progressbar() { End(); }

// Can be called again: the pointer is null after the first call, so the destructor's call then
// does nothing.
void Progressbar::End() {
  if (!m_Dialog) return;
  m_Dialog->StopProgressDialog();
  m_Dialog.reset();
}

void Progressbar::SetMode(std::uint32_t mode) {
  if (m_Dialog) m_Dialog->SetMode(mode);
}

void Progressbar::SetTitle(std::u16string_view title) {
  if (m_Dialog) m_Dialog->SetTitle(title);
}

void Progressbar::ShowLocations() { m_Dialog->UpdateLocations(m_Texts.Item(), m_Texts.Target()); }

void Progressbar::ShowWindow() { m_Dialog->ShowWindow(); }

std::uint32_t Progressbar::GetOperationStatus() {
  return m_Dialog ? m_Dialog->GetOperationStatus() : platform::kProgressStatusRunning;
}

bool Progressbar::PumpWalk(ProgressChannel& channel) {
  (void)m_Texts.Fetch(channel);  // an old item is shown again when there is no new one
  // The fetch comes before this test so that the slots are emptied even without a dialog;
  // otherwise ReportItem would keep answering kErrItemSlotBusy.
  if (!m_Dialog) return false;
  // PumpRun leaves the mode alone, so preflight stays until SetMode is called.
  m_Dialog->SetMode(platform::kProgressModePreflight);
  ShowLocations();
  ShowWindow();
  return m_Dialog->GetOperationStatus() == platform::kProgressStatusCancelled;
}

bool Progressbar::PumpRun(ProgressChannel& channel, const WorkDone& done) {
  (void)m_Texts.Fetch(channel);
  if (!m_Dialog) return false;
  UpdateProgress(done);
  ShowLocations();
  ShowWindow();
  return m_Dialog->GetOperationStatus() == platform::kProgressStatusCancelled;
}

void Progressbar::UpdateProgress(const WorkDone& done) {
  if (!m_Dialog) return;
  m_Dialog->UpdateProgress(done.m_Points, m_Totals.m_Points.load(std::memory_order_relaxed), done.m_Bytes,
                           m_Totals.m_Bytes.load(std::memory_order_relaxed), done.m_Items,
                           m_Totals.m_Items.load(std::memory_order_relaxed));
}

bool Progressbar::PlaceWindow(WindowRect& rect) {
  if (rect.m_Left < 0) return false;
  // MoveWindow takes a size, not corners: left 100 and right 500 give width 400. With a bottom of
  // 0 or less the move is skipped, but the rect is still used up.
  if (m_Dialog && rect.m_Bottom > 0) {
    (void)m_Dialog->MoveWindow(rect.m_Left, rect.m_Top, rect.m_Right - rect.m_Left, rect.m_Bottom - rect.m_Top);
  }
  rect.m_Left = -1;  // once per run
  if (m_Dialog) ShowWindow();
  return true;
}

}  // namespace tnv
