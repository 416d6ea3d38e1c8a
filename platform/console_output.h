// A program's console: lines written as they stand, and what becomes of
// the program when the reader of its output goes away.
#pragma once

#include <string_view>

namespace tnv::platform {

// Writes `text` to the process's standard output as it stands (UTF-8 on
// Linux, the console's wide text or UTF-8 into a pipe on Windows).
void PrintToConsole(std::u16string_view text);

// Whether standard output is a terminal (a console on Windows) that a
// person reads, rather than a file or a pipe that a program reads.
[[nodiscard]] bool StandardOutputIsTerminal();

// From now on a reader that goes away (a pipe into `head`) ends the output,
// not the program: a write then fails instead of raising the signal that
// kills the process where it stands, its work half done and its temporary
// files left behind. On Windows such a write fails anyway.
void KeepRunningWhenOutputCloses();

}  // namespace tnv::platform
