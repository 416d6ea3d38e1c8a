/*
 * Matches the module paths of processes against given names and collects the image names of those
 * that match. FindRunningHolders supplies a live process snapshot and the platform's module
 * lister; FindHolders takes both as parameters and does the matching.
 */
#include "holderscan/holder_scan.h"

#include "platform/text.h"

namespace tnv::holderscan {

// The whole path is searched, so a folder called TarnvellShim.dll matches for every module below
// it.
bool ModulePathMatches(std::u16string_view modulePath, std::u16string_view moduleName) {
  return FindAsciiNoCase(modulePath, moduleName) != std::u16string_view::npos;
}

HolderSet FindHolders(const std::vector<platform::ProcessEntry>& processes,
                      std::span<const std::u16string_view> moduleNames, const ModuleLister& listModules) {
  HolderSet holders;
  std::vector<std::u16string> modules;
  for (const platform::ProcessEntry& process : processes) {
    if (process.m_ImageName.empty()) continue;
    // Whatever a failed listing left behind is not trusted.
    if (listModules(process.m_Pid, modules) != kErrSuccess) continue;
    bool holds = false;
    for (const std::u16string& path : modules) {
      for (const std::u16string_view name : moduleNames) {
        if (ModulePathMatches(path, name)) holds = true;
      }
      // One match settles a process, so its remaining paths are not searched.
      if (holds) break;
    }
    if (holds) holders.insert(process.m_ImageName);
  }
  return holders;
}

HolderSet FindRunningHolders(std::span<const std::u16string_view> moduleNames) {
  std::vector<platform::ProcessEntry> processes;
  if (platform::ListProcesses(processes, platform::kScannerSnapshot) != kErrSuccess) return {};
  return FindHolders(processes, moduleNames, &platform::ListProcessModules);
}

}  // namespace tnv::holderscan
