#include "platform/read_guard.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace tnv::platform {
namespace {

// Where a thread's current guarded read resumes after an in-page error.
struct RecoveryPoint {
  void* m_Jump[5];  // __builtin_setjmp's buffer
};

constinit thread_local RecoveryPoint* t_Recovery = nullptr;
std::once_flag g_Installed;

// Runs in place of the faulting instruction's continuation, on the faulting
// thread's stack, outside the exception dispatch; jumps back into the
// guarded read.
[[noreturn]] __attribute__((noinline)) void ResumeAtRecoveryPoint(RecoveryPoint* recovery) {
  __builtin_longjmp(recovery->m_Jump, 1);
}

// The exception handler itself does not jump: it only redirects the
// faulting thread to ResumeAtRecoveryPoint, lets the dispatch finish
// normally, and the thread then leaves the read from ordinary code.
LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  RecoveryPoint* recovery = t_Recovery;
  if (recovery == nullptr || info->ExceptionRecord->ExceptionCode != EXCEPTION_IN_PAGE_ERROR)
    return EXCEPTION_CONTINUE_SEARCH;
  t_Recovery = nullptr;
  CONTEXT* context = info->ContextRecord;
#if defined(__x86_64__) || defined(_M_X64)
  // Room below the faulting frame, then a stack as a call leaves it (the
  // return address slot makes it 8 off 16-byte alignment).
  const DWORD64 stack = ((context->Rsp - 512) & ~DWORD64{15}) - 8;
  context->Rsp = stack;
  context->Rcx = reinterpret_cast<DWORD64>(recovery);
  context->Rip = reinterpret_cast<DWORD64>(&ResumeAtRecoveryPoint);
#elif defined(__aarch64__) || defined(_M_ARM64)
  context->Sp = (context->Sp - 512) & ~DWORD64{15};
  context->X0 = reinterpret_cast<DWORD64>(recovery);
  context->Pc = reinterpret_cast<DWORD64>(&ResumeAtRecoveryPoint);
#else
#error "the read guard needs to know how to redirect a thread on this processor"
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

void Install() { ::AddVectoredExceptionHandler(1, OnException); }

}  // namespace

bool GuardedRead(void (*read)(void* context), void* context) {
  std::call_once(g_Installed, Install);
  RecoveryPoint recovery;
  RecoveryPoint* const outer = t_Recovery;
  if (__builtin_setjmp(recovery.m_Jump) != 0) {
    t_Recovery = outer;
    return false;
  }
  t_Recovery = &recovery;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  read(context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_Recovery = outer;
  return true;
}

}  // namespace tnv::platform
