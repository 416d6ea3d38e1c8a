// The operation log "Tarnvell.log" in the user's temporary folder: opening it,
// the smart-move header, the item lines the tree operations write while they
// run, and the failure lines the driver writes at the end. The statistics
// report that follows the failure lines is in report/copy_statistics.h.
//
// The file is UTF-16LE text: byte-order mark FF FE on a new or emptied file,
// every LF written as CR LF (Utf16Writer's Text form).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/utf16_writer.h"
#include "report/path_name_status.h"

namespace tnv {

inline constexpr std::u16string_view kOperationLogName = u"Tarnvell.log";

// Bits of a job's m_Flags that the log looks at.
inline constexpr std::uint32_t kLogThresholdBits = 0x410;  // a line needs a level of at least m_Flags & 0x410
inline constexpr std::uint32_t kLogJsonBit = 0x2000;       // item lines as JSON records

// Levels of item lines.
inline constexpr std::uint32_t kLogLevelChange = 16;  // "+", "*", "-", "&" and ".f" lines
inline constexpr std::uint32_t kLogLevelInfo = 0;     // unchanged, left out, and the message

// The log's full path: the temporary folder followed by "Tarnvell.log".
[[nodiscard]] ErrorCode OperationLogPath(std::u16string& out);

// Opens the log: `append` false creates or empties it (the smart-move driver),
// true appends to whatever it holds (every other driver). Never follows a
// symbolic link at the file itself.
[[nodiscard]] ErrorCode OpenOperationLog(bool append, Utf16Writer& out);

// The smart-move header: "SmartMove" and "Flags: %08x" with gFlags.
void WriteSmartMoveHeader(Utf16Writer& log, std::uint32_t gFlags);

// Writes one item line (FileInfoContainer::LogItem forwards here).
//
//   log           the container's m_Log; nothing is written when null or closed
//   firstJsonLine the container's m_FirstJsonLine: true once a JSON record was
//                 written, so every later record is preceded by ",\n"
//   format        the item line's format with the path as its one "%s", as the
//                 codes in report/log_codes.h give it: u"+f %s\n", u"°=f %s\n",
//                 or the message kLogMessageMerge (begins with an apostrophe)
//   path          the item's path (the operations pass it without "\\?\")
//   flags         the container's m_Flags (threshold bits and the JSON bit)
//   level         kLogLevelChange or kLogLevelInfo
//
// A line is written when level >= (flags & 0x410). Plain form: the format with
// the path in place of "%s". JSON form (flags & 0x2000):
//   {"op":"<code char 1>","er":0,"ty":"<code char 2>","pa":"<path>"}
// or, for the message, op "'" and ty the message without apostrophe and LF.
// The path has every backslash doubled and is cut at 8192 characters, never
// inside an escape. Quotes and control characters, which only Linux names can
// hold, are escaped too (\" and \u00xx), so a record stays one valid record.
//
// Safe to call from several worker threads on one writer: each line is
// written whole, so lines never interleave.
void LogItem(Utf16Writer* log, bool& firstJsonLine, std::u16string_view format, std::u16string_view path,
             std::uint32_t flags, std::uint32_t level);

// One failure line: "!" + the kind's code + "(0x%08x) " + path + LF; a kind
// without a code is written as two hexadecimal digits ("!28(0x..." for kind
// 40).
std::u16string FailureLineText(const PathNameStatus& failure);

// Writes one failure line per record whose error is not 183 (those are
// skipped): "!" + the kind's code + "(0x%08x) " + path + LF; a kind without a
// code is written as two hexadecimal digits ("!28(0x..." for kind 40).
// Gives the first error written, or 0 when no line was written.
[[nodiscard]] ErrorCode WriteFailures(Utf16Writer& log, const FailureList& failures);

}  // namespace tnv
