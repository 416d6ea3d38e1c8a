// Finding the processes that hold the shell extension module, so that the
// installer can tell the user which programs to close before it replaces the
// module.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/process.h"

namespace tnv::holderscan {

// The modules whose holders are looked for.
inline constexpr std::u16string_view kShimModuleNames[] = {u"TarnvellShim.dll"};

// Image names without duplicates, ordered by plain comparison of UTF-16 code
// units (case-sensitive: "Explorer.EXE" and "explorer.exe" are two entries).
using HolderSet = std::set<std::u16string>;

// True when `moduleName` occurs anywhere in `modulePath`, with ASCII letters
// compared without case and every other unit exactly: a renamed copy such as
// "OldTarnvellShim.dll.bak" still holds the module's code.
bool ModulePathMatches(std::u16string_view modulePath, std::u16string_view moduleName);

// Lists the modules of one process; a failure means the process could not be
// read (another user's, protected, or gone).
using ModuleLister = std::function<ErrorCode(std::uint32_t pid, std::vector<std::u16string>& modules)>;

// The image names of the processes in `processes` that have one of
// `moduleNames` loaded. The idle process (empty image name) is never asked
// for its modules; a process whose modules cannot be listed is skipped.
HolderSet FindHolders(const std::vector<platform::ProcessEntry>& processes,
                      std::span<const std::u16string_view> moduleNames, const ModuleLister& listModules);

// The same over a snapshot of the running system. When the snapshot cannot be
// taken there is nothing to examine and the result is empty.
HolderSet FindRunningHolders(std::span<const std::u16string_view> moduleNames);

}  // namespace tnv::holderscan
