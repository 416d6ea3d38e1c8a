#include "platform/worker_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "platform/posix/errno_map.h"

namespace tnv::platform {

// Shared between the starter and the thread: the thread signals its end here,
// so that the starter can wait with a time limit and pump in between.
struct WorkerThread::State {
  std::function<void()> m_Routine;
  pthread_t m_Thread{};
  bool m_Joinable = false;
  std::mutex m_Mutex;
  std::condition_variable m_Ended;
  bool m_Done = false;
};

namespace {

void* Trampoline(void* argument) {
  // The thread holds its own reference so that the state outlives a starter
  // that only waits with a time limit.
  std::shared_ptr<WorkerThread::State> state = *static_cast<std::shared_ptr<WorkerThread::State>*>(argument);
  delete static_cast<std::shared_ptr<WorkerThread::State>*>(argument);
  state->m_Routine();
  {
    std::lock_guard<std::mutex> lock(state->m_Mutex);
    state->m_Done = true;
  }
  state->m_Ended.notify_all();
  return nullptr;
}

}  // namespace

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Started() const { return m_State && m_State->m_Joinable; }

ErrorCode WorkerThread::Start(std::function<void()> routine, std::size_t stackSize) {
  if (Started()) return kErrBusy;
  auto state = std::make_shared<State>();
  state->m_Routine = std::move(routine);

  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc != 0) return Win32ErrorFromErrno(rc);
  rc = pthread_attr_setstacksize(&attributes, stackSize);
  if (rc == 0) {
    auto* handoff = new std::shared_ptr<State>(state);
    rc = pthread_create(&state->m_Thread, &attributes, Trampoline, handoff);
    if (rc != 0) delete handoff;
  }
  pthread_attr_destroy(&attributes);
  if (rc != 0) return Win32ErrorFromErrno(rc);
  state->m_Joinable = true;
  m_State = std::move(state);
  return kErrSuccess;
}

bool WorkerThread::WaitFor(std::chrono::milliseconds timeout) {
  if (!Started()) return true;
  std::unique_lock<std::mutex> lock(m_State->m_Mutex);
  return m_State->m_Ended.wait_for(lock, timeout, [this] { return m_State->m_Done; });
}

void WorkerThread::Join() {
  if (!Started()) return;
  pthread_join(m_State->m_Thread, nullptr);
  m_State->m_Joinable = false;
}

ErrorCode CurrentThreadStack(StackExtent& out) {
  pthread_attr_t attributes;
  int rc = pthread_getattr_np(pthread_self(), &attributes);
  if (rc != 0) return Win32ErrorFromErrno(rc);
  void* low = nullptr;
  std::size_t size = 0;
  rc = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return Win32ErrorFromErrno(rc);
  out.m_Base = reinterpret_cast<std::uintptr_t>(low) + size;
  out.m_Size = size;
  return kErrSuccess;
}

}  // namespace tnv::platform
