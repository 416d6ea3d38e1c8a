// The multi-item commands of the argument file: smart move (r), smart copy
// (s), smart clone (t), Tempvault copy (v) and mirror (w). Each reads its
// jobs and the driver lines that follow them from the argument file and runs
// its driver (drivers/drivers.h) with the system's display.
#pragma once

#include <string>

#include "platform/error_codes.h"
#include "platform/utf16_reader.h"
#include "report/progressbar.h"
#include "uachelper/command.h"

namespace tnv {

// The driver lines of the argument file: "%x,%x,%x,%x\n" (left, top, right,
// bottom) and the Tempvault target "%[^\n]\n".
WindowRect ReadWindowRect(Utf16Reader& file);
std::u16string ReadTempvaultTarget(Utf16Reader& file);

// The commands of the argument file; each gives 0 (the record loop leaves
// the result code alone).
[[nodiscard]] ErrorCode CommandSmartMove(CommandCall& call);
[[nodiscard]] ErrorCode CommandSmartCopy(CommandCall& call);
[[nodiscard]] ErrorCode CommandSmartClone(CommandCall& call);
[[nodiscard]] ErrorCode CommandTempvault(CommandCall& call);
[[nodiscard]] ErrorCode CommandMirror(CommandCall& call);

}  // namespace tnv
