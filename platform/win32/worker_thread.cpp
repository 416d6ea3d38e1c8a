/*
 * Runs a routine on a Windows thread with a chosen stack reserve. Start passes the thread its own
 * reference to the shared state, and the thread handle in that state tells whether a thread is
 * still to be joined. Join closes the handle, after which Start may be used again.
 */
#include "platform/worker_thread.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tnv::platform {

// Shared between the starter and the thread; the thread holds its own
// reference, as on every platform, so the routine outlives any starter.
struct WorkerThread::State {
  std::function<void()> m_Routine;
  win32::UniqueHandle m_Thread;
};

namespace {

// Takes over the heap cell made by Start: the reference moves to this stack and the cell is freed
// before the routine runs.
DWORD WINAPI Trampoline(LPVOID argument) {
  auto* handoff = static_cast<std::shared_ptr<WorkerThread::State>*>(argument);
  std::shared_ptr<WorkerThread::State> state = std::move(*handoff);
  delete handoff;
  state->m_Routine();
  return 0;
}

}  // namespace

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Started() const { return m_State && m_State->m_Thread.Valid(); }

ErrorCode WorkerThread::Start(std::function<void()> routine, std::size_t stackSize) {
  if (Started()) return kErrBusy;
  auto state = std::make_shared<State>();
  state->m_Routine = std::move(routine);
  auto* handoff = new std::shared_ptr<State>(state);
  // The size is the stack's reserve (address space), not its first commit.
  HANDLE thread = ::CreateThread(nullptr, stackSize, Trampoline, handoff, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    const DWORD error = ::GetLastError();
    // No thread exists to free the cell, so the starter does.
    delete handoff;
    return error;
  }
  state->m_Thread = win32::UniqueHandle(thread);
  m_State = std::move(state);
  return kErrSuccess;
}

bool WorkerThread::WaitFor(std::chrono::milliseconds timeout) {
  if (!Started()) return true;
  const auto ms = timeout.count() < 0 ? 0 : timeout.count();
  // INFINITE is a reserved value, so longer timeouts are cut to one less and stay finite; negative
  // ones only poll.
  const DWORD wait = ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
  return ::WaitForSingleObject(m_State->m_Thread.Get(), wait) == WAIT_OBJECT_0;
}

// Must not be called from the routine itself, which would wait for its own end. A second call
// returns at once.
void WorkerThread::Join() {
  if (!Started()) return;
  ::WaitForSingleObject(m_State->m_Thread.Get(), INFINITE);
  m_State->m_Thread.Reset();
}

ErrorCode CurrentThreadStack(StackExtent& out) {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  // The high limit is the base because stacks grow down: limits 0x10000 and 0x50000 give a size of
  // 0x40000.
  out.m_Base = high;
  out.m_Size = high - low;
  return kErrSuccess;
}

}  // namespace tnv::platform
