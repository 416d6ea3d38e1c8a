// The threads on which duplicate merging compares its groups of equal size:
// at most min(12 x processors, 64) run at once, each with the stack of every
// worker thread (45,000,000 bytes), and each compares one group at a time.
//
// A thread takes the next group when it has finished one, rather than a
// thread being started per group: a merge has thousands of groups, most of
// them tiny, and starting and ending a thread with such a stack costs more
// than comparing two small files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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
  ~HashingPool();  // waits for every task and thread
  HashingPool(const HashingPool&) = delete;
  HashingPool& operator=(const HashingPool&) = delete;

  // Hands `task` to a thread of the pool: an idle one, or a new one while
  // the pool holds fewer than its limit; otherwise the task waits for the
  // first thread that becomes free. When no thread can be started at all,
  // the task runs on the caller's thread.
  void Run(std::function<void()> task);
  // Waits until every task has run, then ends and joins the threads.
  void WaitAll();

  // The most threads held at once so far.
  std::size_t PeakHeld() const { return m_Peak; }

 private:
  void Serve();  // a thread's loop: takes tasks until the pool closes

  const std::size_t m_Limit;
  std::mutex m_Mutex;
  std::condition_variable m_Work;  // a task is queued, or the pool closes
  std::deque<std::function<void()>> m_Queue;
  std::vector<std::unique_ptr<platform::WorkerThread>> m_Threads;
  std::size_t m_Idle = 0;  // threads waiting for a task
  bool m_Closing = false;
  std::size_t m_Peak = 0;
};

}  // namespace tnv
