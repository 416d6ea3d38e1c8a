// tnv link and tnv relink: the helper's single-item link commands for people,
// with its result codes turned into messages.
#pragma once

#include <string>
#include <vector>

namespace tnv::tool {

// The arguments after "link" (replace false) or "relink" (replace true);
// gives the exit status.
int RunLinkCommand(const std::vector<std::string>& args, bool replace);

}  // namespace tnv::tool
