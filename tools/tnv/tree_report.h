// What a tree command prints at its end: the statistics report (the log's
// table, in UTF-8) or one JSON object on standard output, and the failure
// lines on standard error, with the paths as they are on disk.
#pragma once

#include <cstdint>
#include <string>

#include "links/delete_file.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"

namespace tnv::tool {

// The failures that count as failed items: a record of an item that was
// already as required (183) is none.
std::size_t CountFailures(const FailureList& failures);

// The report as one JSON object: the command, whether it was cancelled, the
// number of failures, the elapsed seconds and each row's counters.
std::string ReportJson(const char* command, const CopyStatistics& statistics, bool cancelled,
                       std::size_t failures);

// Prints the failure lines to standard error ("!+f(0x00000005) PATH:
// permission denied (5)") and, unless `quiet`, the report to standard
// output: the table (`reportMode` as the log's report), or the JSON object.
void PrintOutcome(const char* command, const CopyStatistics& statistics, const FailureList& failures,
                  std::uint32_t reportMode, bool json, bool quiet, bool cancelled);

// Where the lines of a tree's removal (a moved source, old backups) go: all
// of them on standard output as they come; with --quiet or --json only the
// failures, on standard error, since standard output is then silent or the
// one JSON object.
DeleteObserver RemovalPrinter(bool json, bool quiet);

}  // namespace tnv::tool
