// A usage error as the coreutils tell one: what was wrong, and where the
// help is, on standard error; the help itself is not repeated, so that the
// reason stays on the screen.
#pragma once

#include <string_view>

namespace tnv::tool {

inline constexpr int kExitUsageError = 2;

// Prints "NAME: WHAT" and "Try 'NAME --help'." to standard error and gives
// the usage error's exit status. `name` is "tnv" or "tnv COMMAND".
int UsageError(std::string_view name, std::string_view what);

}  // namespace tnv::tool
