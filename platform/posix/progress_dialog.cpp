// The Linux progress display: two lines on standard error when it is a
// terminal, redrawn whenever a pump shows the window, cleared at the stop.
// Ctrl-C (SIGINT) and SIGTERM set its status to cancelled for as long as it
// runs, so that a run stops its workers and writes its log before it ends;
// a second Ctrl-C changes nothing.
#include "platform/progress_dialog.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/terminal_progress.h"

namespace tnv::platform {
namespace {

// Set by the signal handler; read by GetOperationStatus. A lock-free atomic
// is safe to write from a handler.
std::atomic<int> g_CancelSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnCancelSignal(int /*signal*/) { g_CancelSignals.fetch_add(1, std::memory_order_relaxed); }

// Catches SIGINT and SIGTERM while one display runs, and puts back what was
// there before.
class CancelSignals {
 public:
  void Install() {
    if (m_Installed) return;
    g_CancelSignals.store(0);
    struct sigaction action {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_HaveInt = ::sigaction(SIGINT, &action, &m_PreviousInt) == 0;
    m_HaveTerm = ::sigaction(SIGTERM, &action, &m_PreviousTerm) == 0;
    m_Installed = true;
  }
  void Restore() {
    if (!m_Installed) return;
    if (m_HaveInt) ::sigaction(SIGINT, &m_PreviousInt, nullptr);
    if (m_HaveTerm) ::sigaction(SIGTERM, &m_PreviousTerm, nullptr);
    m_Installed = false;
  }

 private:
  bool m_Installed = false;
  bool m_HaveInt = false;
  bool m_HaveTerm = false;
  struct sigaction m_PreviousInt {};
  struct sigaction m_PreviousTerm {};
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a display that cannot be written is no reason to stop
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t TerminalColumns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col != 0) return size.ws_col;
  return 80;
}

class TerminalProgressDialog final : public ProgressDialog {
 public:
  TerminalProgressDialog() : m_Terminal(::isatty(STDERR_FILENO) == 1) {}
  ~TerminalProgressDialog() override { StopProgressDialog(); }

  void StartProgressDialog(std::uint32_t /*flags*/) override {
    if (m_Running) return;
    m_Running = true;
    m_Start = std::chrono::steady_clock::now();
    m_Signals.Install();
  }
  void StopProgressDialog() override {
    if (!m_Running) return;
    m_Running = false;
    if (m_Drawn) {
      // Both lines emptied; the cursor back where the display began.
      WriteAll(STDERR_FILENO, "\r\x1b[2K\n\x1b[2K\r\x1b[1A");
      m_Drawn = false;
    }
    m_Signals.Restore();
  }
  void SetMode(std::uint32_t mode) override { m_State.m_Mode = mode; }
  void SetOperation(std::uint32_t /*action*/) override {}
  void SetTitle(std::u16string_view title) override { m_State.m_Title.assign(title); }
  void UpdateProgress(std::uint64_t pointsCurrent, std::uint64_t pointsTotal, std::uint64_t bytesCurrent,
                      std::uint64_t bytesTotal, std::uint64_t itemsCurrent, std::uint64_t itemsTotal) override {
    m_State.m_PointsDone = pointsCurrent;
    m_State.m_PointsTotal = pointsTotal;
    m_State.m_BytesDone = bytesCurrent;
    m_State.m_BytesTotal = bytesTotal;
    m_State.m_ItemsDone = itemsCurrent;
    m_State.m_ItemsTotal = itemsTotal;
  }
  void UpdateLocations(std::u16string_view item, std::u16string_view target) override {
    m_State.m_Item.assign(item);
    m_State.m_Target.assign(target);
  }
  void ShowWindow() override {
    if (!m_Running || !m_Terminal) return;
    m_State.m_ElapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    m_State.m_Cancelling = Cancelled();
    const TerminalProgressLines lines = FormatTerminalProgress(m_State, TerminalColumns(STDERR_FILENO));
    std::string frame;
    frame.reserve(lines.m_Status.size() + lines.m_Location.size() + 32);
    frame += "\r\x1b[2K";
    frame += lines.m_Status;
    frame += "\n\x1b[2K";
    frame += lines.m_Location;
    frame += "\r\x1b[1A";
    WriteAll(STDERR_FILENO, frame);
    m_Drawn = true;
  }
  bool MoveWindow(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return false; }
  std::uint32_t GetOperationStatus() override {
    return Cancelled() ? kProgressStatusCancelled : kProgressStatusRunning;
  }

 private:
  bool Cancelled() const { return m_Running && g_CancelSignals.load(std::memory_order_relaxed) != 0; }

  const bool m_Terminal;
  bool m_Running = false;
  bool m_Drawn = false;
  std::chrono::steady_clock::time_point m_Start{};
  TerminalProgressState m_State;
  CancelSignals m_Signals;
};

}  // namespace

std::unique_ptr<ProgressDialog> CreateSystemProgressDialog() { return std::make_unique<TerminalProgressDialog>(); }

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

}  // namespace tnv::platform
