// The helper's console: the few lines that the tree deletion prints.
#pragma once

#include <string_view>

namespace tnv::platform {

// Writes `text` to the process's standard output as it stands (UTF-8 on
// Linux, the console's wide text or UTF-8 into a pipe on Windows).
void PrintToConsole(std::u16string_view text);

}  // namespace tnv::platform
