// The helper's commands: one letter each, looked up in the command table.
#pragma once

#include <span>

#include "platform/error_codes.h"
#include "platform/utf16_reader.h"
#include "uachelper/helper_context.h"

namespace tnv {

// One command of the argument file, as its handler sees it.
struct CommandCall {
  HelperContext& m_Context;
  // The open argument file, positioned after the record's user line; the
  // multi-item commands read their body from it.
  Utf16Reader& m_Args;
  // The two paths of the command line, NUL-terminated.
  const char16_t* m_Path1;
  const char16_t* m_Path2;
};

using CommandHandler = ErrorCode (*)(CommandCall& call);

struct CommandEntry {
  char16_t m_Letter;
  CommandHandler m_Handler;
  // True when the handler's outcome replaces the result code; false when the
  // command reports through its own user interface and log.
  bool m_SetsResult;
};

// The helper's command table.
std::span<const CommandEntry> CommandTable();

// The entry for `letter`, or nullptr: a letter not in the table does nothing.
const CommandEntry* FindCommand(std::span<const CommandEntry> table, char16_t letter);

}  // namespace tnv
