// Handlers of the commands that the helper's entry itself implements.
#pragma once

#include "uachelper/command.h"

namespace tnv {

// k: removes the directory named by path 1; 0 or the error.
[[nodiscard]] ErrorCode CommandRemoveDirectory(CommandCall& call);

// z: asks whether Explorer may be ended and ends it; leaves the result alone.
[[nodiscard]] ErrorCode CommandRestartExplorer(CommandCall& call);

}  // namespace tnv
