#include "platform/last_error.h"

#include <windows.h>

namespace tnv::platform {

// The system's own per-thread value, so that the calls of the backend and the
// callers' reads see one and the same last error.
ErrorCode LastError() { return ::GetLastError(); }
void SetLastError(ErrorCode error) { ::SetLastError(error); }

}  // namespace tnv::platform
