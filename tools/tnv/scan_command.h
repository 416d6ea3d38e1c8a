// `tnv scan`: walks source trees as the helper does for a backup-mode smart
// copy and prints the prepared container.
#pragma once

#include <string>
#include <vector>

namespace tnv::tool {

// Runs the command with the arguments after "scan"; gives the exit status.
[[nodiscard]] int RunScan(const std::vector<std::string>& args);

}  // namespace tnv::tool
