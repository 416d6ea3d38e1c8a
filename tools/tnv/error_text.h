// The words a person reads for a result code of the engine.
#pragma once

#include <string>

#include "platform/error_codes.h"
#include "platform/error_text.h"

namespace tnv::tool {

// "permission denied (EACCES)" on Linux, or "error 1234" for a code without
// words of its own (platform/error_text.h).
inline std::string ErrorText(ErrorCode error) { return platform::ErrorText(error); }

}  // namespace tnv::tool
