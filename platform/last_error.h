// The calling thread's last error, as the system's calls leave it: the
// privilege and message operations report through it, and callers read it
// right after them (the helper reads it after enabling its third privilege).
#pragma once

#include "platform/error_codes.h"

namespace tnv::platform {

[[nodiscard]] ErrorCode LastError();
void SetLastError(ErrorCode error);

}  // namespace tnv::platform
