// The engine's diagnostics: what concerns no item and changes no result, such
// as a read-only view of a file that the system would not unmap. The engine
// prints nothing; it hands each such line to the sink the program installed,
// and drops it when there is none.
#pragma once

#include <string_view>

namespace tnv {

// Receives one diagnostic line, without a line end. The engine's threads may
// call it at any time, several at once.
using DiagnosticSink = void (*)(std::string_view line);

// Installs `sink` for the whole process (null: the lines are dropped).
void SetDiagnosticSink(DiagnosticSink sink);

// Hands `line` to the installed sink, if any.
void Diagnose(std::string_view line);

}  // namespace tnv
