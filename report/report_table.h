// The statistics report at the end of the operation log: a fixed-width table
// of the counters by item kind and outcome, then the elapsed time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/locale_format.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"

namespace tnv {

// Report modes: the mirror drivers show the Removed column, the copy drivers
// (smart move, copy, clone) leave it out.
inline constexpr std::uint32_t kReportWithRemoved = 32;
inline constexpr std::uint32_t kReportWithoutRemoved = 128;

// What WriteReport gives, whatever happened.
inline constexpr int kReportWritten = 42;

// The report's text, lines ended by LF: an empty line, the header, the rows
// Folder, File, Junction, [MountPnt], [RparsUkn], Symlink, Byte (the two in
// brackets only when one of their counters is not zero), an empty line, and
// the time header and line. Numbers are grouped by `grouping`.
// How the Byte row shows its counts. The log's report keeps the helper's
// fixed form (FormatCount: " m", " g"); a program's own table on a terminal
// shows them in the units of the progress display (KiB, MiB, GiB), counts
// below one KiB as plain numbers.
enum class ByteUnits : std::uint8_t { Log, Progress };

std::u16string ReportText(const CopyStatistics& statistics, std::uint32_t reportMode,
                          const platform::DigitGrouping& grouping, ByteUnits byteUnits = ByteUnits::Log);

// Writes ReportText with the user's digit grouping into the open log.
[[nodiscard]] int WriteReport(Utf16Writer& log, const CopyStatistics& statistics, std::uint32_t reportMode);

}  // namespace tnv
