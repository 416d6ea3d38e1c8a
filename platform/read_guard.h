// Reads of memory-mapped views under a guard. A view's pages are read from
// the file only when touched, so a read can fault long after the view was
// made: when the file was truncated meanwhile, or its disk or network share
// failed (SIGBUS on Linux, EXCEPTION_IN_PAGE_ERROR on Windows). Under the
// guard such a fault ends the read with a failure on the thread that read,
// instead of ending the process. Any other fault, and a read fault outside a
// guarded read, is left to whatever handled it before.
#pragma once

namespace tnv::platform {

// Runs `read(context)`; false when a read fault on mapped memory broke it
// off. A broken-off read is abandoned where it stood, without unwinding, so
// `read` must only read memory and compute: it must not allocate, lock,
// start anything that needs a destructor, or call back into code that does.
// Guarded reads may nest; each thread has its own.
[[nodiscard]] bool GuardedRead(void (*read)(void* context), void* context);

}  // namespace tnv::platform
