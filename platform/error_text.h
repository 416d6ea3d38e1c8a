// The one place that turns a result code into the words a person reads, in
// the terms of the system the program runs on: on Linux the C library's
// words and the errno name ("permission denied (EACCES)"), on Windows the
// words and the code ("permission denied (5)"). The log file keeps its own
// codes; this is for what a program prints.
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace tnv::platform {

// The words for `error`; "error N" for a code that has none.
std::string ErrorText(ErrorCode error);

// The engine's words for codes that no errno stands for (a link of another
// kind in the way, file numbers that cannot be trusted), or null.
const char* EngineErrorWords(ErrorCode error);

}  // namespace tnv::platform
