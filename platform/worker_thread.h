// Worker threads with a stack reserve of 45,000,000 bytes: the recursive tree
// walk relies on that depth (std::thread cannot set a stack size). A started
// thread is always joined, at the latest by the destructor.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/error_codes.h"

namespace tnv::platform {

inline constexpr std::size_t kWorkerStackSize = 45000000;

class WorkerThread {
 public:
  WorkerThread();
  ~WorkerThread();  // joins a started thread
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `routine` on a new thread with the given stack reserve. Fails with
  // kErrBusy when this object already runs a thread.
  [[nodiscard]] ErrorCode Start(std::function<void()> routine, std::size_t stackSize = kWorkerStackSize);
  // Waits up to `timeout` for the routine to end; true when it has ended (or no
  // thread was started). The thread is still to be joined.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Waits without a time limit and releases the thread.
  void Join();
  bool Started() const;

  struct State;

 private:
  std::shared_ptr<State> m_State;
};

// The calling thread's stack: its base (the highest address; stacks grow
// down on every platform the system runs on) and its reserved size.
struct StackExtent {
  std::uintptr_t m_Base = 0;
  std::size_t m_Size = 0;
};
[[nodiscard]] ErrorCode CurrentThreadStack(StackExtent& out);

// An address inside the caller's current frame, for measuring stack use as
// (base - CurrentStackPointer()).
#if defined(__GNUC__) || defined(__clang__)
#define TNV_CURRENT_STACK_POINTER() (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)))
#else
#error "a way to read the current frame address is needed"
#endif

}  // namespace tnv::platform
