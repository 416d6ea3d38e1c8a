// The walk that `tnv scan` and `tnv dupes` share: their operands made
// absolute, each named as its own destination, and walked as the helper walks
// a backup-mode job.
#pragma once

#include <string>
#include <vector>

#include "engine/model/file_info_container.h"
#include "platform/error_codes.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"

namespace tnv::tool {

// Fills `container` from the trees named by `operands` and gives true, with
// the walk's result in `walked` (0 when it went through; what stopped it
// otherwise). Gives false, after telling on standard error under the name
// `command` ("tnv scan"), when an operand has no full path (a relative one
// whose working folder is gone would become an empty anchor and walk
// nothing) or the walk thread cannot start; nothing is walked then.
[[nodiscard]] bool WalkOperands(const char* command, const std::vector<std::string>& operands,
                                FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
                                ErrorCode& walked);

}  // namespace tnv::tool
