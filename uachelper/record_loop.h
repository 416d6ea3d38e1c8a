// The record loop: runs the argument file's records in file order.
#pragma once

#include <span>

#include "uachelper/argument_file.h"
#include "uachelper/command.h"
#include "uachelper/helper_context.h"

namespace tnv {

// For each record: reads its command line and user line and, for a
// multi-item command, its whole body (record_body.h), switches the settings
// to the record's user and re-reads them, and runs the command from
// `commands`. A record that breaks the format, or that the file ends inside
// of, stops the loop with the result 13 (ERROR_INVALID_DATA): nothing of it
// and nothing after it runs; the records before it have run. Gives the
// result code.
[[nodiscard]] ErrorCode RunRecords(ArgumentFile& file, HelperContext& context, std::span<const CommandEntry> commands);

}  // namespace tnv
