// tnv copy, clone, mirror, backup and move: the tree operations of the
// helper's drivers, run in this process on trees walked directly (no text
// job in between, so every name works), with the terminal display, the
// report in UTF-8 and exit codes that mean something.
#pragma once

#include <string>
#include <vector>

#include "tools/tnv/tree_options.h"

namespace tnv::tool {

// The arguments after the command's name; gives the exit status: 0 when
// everything was done, 1 when some items failed, 2 on a usage error, 130
// after a cancel.
int RunTreeCommand(TreeCommand command, const std::vector<std::string>& args);

}  // namespace tnv::tool
