// Command z: asks whether Explorer may be ended and, on Yes, ends every
// running Explorer process so that changed settings take effect (the
// configuration program starts Explorer again itself).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace tnv {

// The question's title: the program's name (a title reading "Caption" is a
// left-over placeholder, and a terminal shows it as the first line).
inline constexpr std::u16string_view kRestartCaption = u"Tarnvell";
inline constexpr std::u16string_view kRestartText =
    u"To apply your changes Explorer.exe must be restarted\r\n\r\nPress Yes to restart or No to quit";
inline constexpr std::u16string_view kExplorerImageName = u"explorer.exe";
// At most this many Explorer processes are ended in one go.
inline constexpr std::size_t kMaxExplorerProcesses = 256;
// The exit code Explorer processes are ended with (where the system can
// impose one).
inline constexpr std::uint32_t kExplorerExitCode = 42;

// The processes the restart sees and ends. Tests narrow it to processes they
// started themselves.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual ErrorCode List(std::vector<platform::ProcessEntry>& out) = 0;
  virtual ErrorCode Terminate(std::uint32_t pid, std::uint32_t exitCode) = 0;
};

// All processes of the system.
ProcessControl& SystemProcesses();

// Asks (Yes/No) and, on Yes, ends every process whose image name equals
// "explorer.exe" without regard to ASCII case. Processes that cannot be ended
// are skipped; nothing is reported.
void RestartExplorer(platform::MessageBoxes& boxes, ProcessControl& processes);

}  // namespace tnv
