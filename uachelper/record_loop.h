// The record loop: runs the argument file's records in file order.
#pragma once

#include <span>

#include "uachelper/argument_file.h"
#include "uachelper/command.h"
#include "uachelper/helper_context.h"

namespace tnv {

// For each record: reads its command line and user line, switches the
// settings to the record's user and re-reads them, and runs the command from
// `commands`. A record that breaks the format stops the loop with the result
// 13 (ERROR_INVALID_DATA): nothing after it runs. A file that ends inside a
// record ends the loop with the result as it is. Gives the result code.
[[nodiscard]] ErrorCode RunRecords(ArgumentFile& file, HelperContext& context, std::span<const CommandEntry> commands);

}  // namespace tnv
