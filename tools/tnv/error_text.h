// The words a person reads for a result code of the engine.
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace tnv::tool {

// "file not found (2)", or "error 1234" for a code without words of its own.
std::string ErrorText(ErrorCode error);

}  // namespace tnv::tool
