#include "platform/last_error.h"

namespace tnv::platform {
namespace {
// One per thread, as the Windows thread's last-error value is.
thread_local ErrorCode t_LastError = kErrSuccess;
}  // namespace

ErrorCode LastError() { return t_LastError; }
void SetLastError(ErrorCode error) { t_LastError = error; }

}  // namespace tnv::platform
