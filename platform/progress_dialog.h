// The progress display of a multi-item operation: the shell's operations
// progress dialog on Windows, a display on the terminal on Linux. The main
// thread owns it; worker threads never touch it (they report through a
// progress channel that the main thread's pumps turn into these calls).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace tnv::platform {

// StartProgressDialog flags.
inline constexpr std::uint32_t kProgressModal = 0x1;     // PROGDLG_MODAL
inline constexpr std::uint32_t kProgressAutoTime = 0x2;  // PROGDLG_AUTOTIME

// Modes (SetMode).
inline constexpr std::uint32_t kProgressModeDefault = 0;    // PDM_DEFAULT: the operation runs
inline constexpr std::uint32_t kProgressModePreflight = 2;  // PDM_PREFLIGHT: the trees are walked first

// Operations (SetOperation).
inline constexpr std::uint32_t kProgressActionCopying = 2;  // SPACTION_COPYING

// Operation status (GetOperationStatus).
inline constexpr std::uint32_t kProgressStatusRunning = 1;    // PDOPS_RUNNING
inline constexpr std::uint32_t kProgressStatusCancelled = 3;  // PDOPS_CANCELLED

class ProgressDialog {
 public:
  virtual ~ProgressDialog() = default;

  virtual void StartProgressDialog(std::uint32_t flags) = 0;
  virtual void StopProgressDialog() = 0;
  virtual void SetMode(std::uint32_t mode) = 0;
  virtual void SetOperation(std::uint32_t action) = 0;
  // A name for the operation where the display can show one (the terminal
  // does; the shell's dialog names its operation itself).
  virtual void SetTitle(std::u16string_view /*title*/) {}
  virtual void UpdateProgress(std::uint64_t pointsCurrent, std::uint64_t pointsTotal, std::uint64_t bytesCurrent,
                              std::uint64_t bytesTotal, std::uint64_t itemsCurrent, std::uint64_t itemsTotal) = 0;
  // The item being worked on and its destination (empty when it has none):
  // the display shows the item, the folder it lies in and the destination's
  // folder (each path without its last component).
  virtual void UpdateLocations(std::u16string_view item, std::u16string_view target) = 0;
  // Shows the window (the terminal display redraws itself).
  virtual void ShowWindow() = 0;
  // Moves the window to (left, top) with the given size, repainting; false
  // when the dialog has no window to move.
  virtual bool MoveWindow(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) = 0;
  // kProgressStatusCancelled once the user has cancelled.
  virtual std::uint32_t GetOperationStatus() = 0;
};

// The system's progress dialog, or null when it cannot be created (the
// operation then runs without display). On Windows the shell's dialog
// through COM (the caller has initialised COM). On Linux a display on
// standard error when that is a terminal, silent otherwise; in both cases
// SIGINT and SIGTERM, from its start to its stop, set its status to
// cancelled instead of ending the process, however often they come.
std::unique_ptr<ProgressDialog> CreateSystemProgressDialog();

// Initialises COM on the calling thread for its lifetime (CoInitialize and
// CoUninitialize); nothing on Linux.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  [[maybe_unused]] bool m_Initialised = false;  // COM was initialised and is to be uninitialised
};

}  // namespace tnv::platform
