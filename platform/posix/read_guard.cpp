#include "platform/read_guard.h"

#include <signal.h>

#include <atomic>
#include <csetjmp>
#include <mutex>

namespace tnv::platform {
namespace {

// Where a thread's current guarded read resumes after a fault.
struct RecoveryPoint {
  sigjmp_buf m_Jump;
};

// Set only while a guarded read runs on the thread. A plain pointer with a
// constant initialiser: the signal handler may read it without any lazy
// thread-local set-up.
constinit thread_local RecoveryPoint* t_Recovery = nullptr;

struct sigaction g_Previous {};
std::once_flag g_Installed;

// Hands a SIGBUS that is not ours on as if this handler were not installed.
void PassOn(int signal, siginfo_t* info, void* context) {
  if ((g_Previous.sa_flags & SA_SIGINFO) != 0 && g_Previous.sa_sigaction != nullptr) {
    g_Previous.sa_sigaction(signal, info, context);
    return;
  }
  if ((g_Previous.sa_flags & SA_SIGINFO) == 0 && g_Previous.sa_handler != SIG_DFL &&
      g_Previous.sa_handler != SIG_IGN) {
    g_Previous.sa_handler(signal);
    return;
  }
  const bool sent = info == nullptr || info->si_code <= 0;  // by kill() or raise(), not by a fault
  if (sent && (g_Previous.sa_flags & SA_SIGINFO) == 0 && g_Previous.sa_handler == SIG_IGN) return;
  // The default action: a fault happens again as soon as the instruction is
  // retried and now ends the process; a sent signal is sent again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
  if (sent) ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  RecoveryPoint* recovery = t_Recovery;
  if (recovery != nullptr && info != nullptr && info->si_code > 0) {
    t_Recovery = nullptr;
    siglongjmp(recovery->m_Jump, 1);
  }
  PassOn(signal, info, context);
}

void Install() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: the handler leaves by a jump that does not restore the
  // signal mask, so SIGBUS must not be blocked while it runs.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
  ::sigaction(SIGBUS, &action, &g_Previous);
}

}  // namespace

bool GuardedRead(void (*read)(void* context), void* context) {
  std::call_once(g_Installed, Install);
  RecoveryPoint recovery;
  RecoveryPoint* const outer = t_Recovery;
  if (sigsetjmp(recovery.m_Jump, 0) != 0) {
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
