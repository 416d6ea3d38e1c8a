// The threads on which duplicate merging compares its groups of equal size:
// at most min(12 x processors, 64) are held at once, each with the stack of
// every worker thread (45,000,000 bytes).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/worker_thread.h"

namespace tnv {

// Threads the pool may hold at once on a machine with `processors`
// processors (at least one counts): 12 for one, 60 for five, 64 from six on.
std::size_t HashingThreadLimit(std::uint32_t processors);

class HashingPool {
 public:
  explicit HashingPool(std::size_t limit);
  ~HashingPool();  // waits for every thread
  HashingPool(const HashingPool&) = delete;
  HashingPool& operator=(const HashingPool&) = delete;

  // Starts `task` on a thread of its own. When the pool then holds as many
  // threads as allowed, waits until any one of them has ended and releases
  // it. A thread that cannot be started runs the task on the caller's thread.
  void Run(std::function<void()> task);
  // Waits for every thread and releases them all.
  void WaitAll();

  // The most threads held at once so far.
  std::size_t PeakHeld() const { return m_Peak; }

 private:
  struct Slot;
  // Joins and releases the threads that have ended; the mutex is held.
  void ReleaseEnded();

  const std::size_t m_Limit;
  std::mutex m_Mutex;
  std::condition_variable m_Ended;
  std::vector<std::unique_ptr<Slot>> m_Slots;  // started, not yet released
  std::size_t m_EndedCount = 0;                // of m_Slots, guarded by m_Mutex
  std::size_t m_Peak = 0;
};

}  // namespace tnv
