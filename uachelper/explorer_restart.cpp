/*
 * Asks first, then works in two passes: it collects the ids of the matching processes from one
 * snapshot and afterwards ends them. Both passes go through ProcessControl, so the same logic runs
 * on the real system or on a substitute.
 */
#include "uachelper/explorer_restart.h"

#include "platform/text.h"
#include "uachelper/commands.h"
#include "uachelper/helper_context.h"

namespace tnv {
namespace {

class SystemProcessControl final : public ProcessControl {
 public:
  ErrorCode List(std::vector<platform::ProcessEntry>& out) override {
    return platform::ListProcesses(out, platform::kExplorerRestartSnapshot);
  }
  ErrorCode Terminate(std::uint32_t pid, std::uint32_t exitCode) override {
    return platform::TerminateProcessById(pid, exitCode);
  }
};

}  // namespace

ProcessControl& SystemProcesses() {
  static SystemProcessControl processes;
  return processes;
}

void RestartExplorer(platform::MessageBoxes& boxes, ProcessControl& processes) {
  if (boxes.Show(kRestartText, kRestartCaption, platform::MessageBoxStyle::YesNoWarning) !=
      platform::MessageBoxAnswer::Yes)
    return;
  std::vector<std::uint32_t> explorers;
  {
    // Scoped so that the full process list is freed before the first process is ended; only the
    // ids outlive it.
    std::vector<platform::ProcessEntry> snapshot;
    if (processes.List(snapshot) != kErrSuccess) return;
    for (const platform::ProcessEntry& entry : snapshot) {
      // Counts matches, not entries looked at: a 257th Explorer process would be left running.
      if (explorers.size() == kMaxExplorerProcesses) break;
      if (!entry.m_ImageName.empty() && EqualsAsciiNoCase(entry.m_ImageName, kExplorerImageName))
        explorers.push_back(entry.m_Pid);
    }
  }
  for (const std::uint32_t pid : explorers) processes.Terminate(pid, kExplorerExitCode);
}

ErrorCode CommandRestartExplorer(CommandCall& call) {
  RestartExplorer(call.m_Context.m_Boxes, call.m_Context.m_Processes);
  // RestartExplorer returns nothing, so a No or a failed listing ends here as success too.
  return kErrSuccess;
}

}  // namespace tnv
