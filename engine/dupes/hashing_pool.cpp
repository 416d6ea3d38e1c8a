/*
 * Runs queued tasks, oldest first, on threads started on demand and reused. Run and Serve share
 * the queue and idle count under one mutex; WaitAll drains the queue, joins the threads and
 * reopens the pool.
 */
#include "engine/dupes/hashing_pool.h"

#include <algorithm>

namespace tnv {

std::size_t HashingThreadLimit(std::uint32_t processors) {
  const std::uint64_t counted = std::max<std::uint32_t>(processors, 1);
  // The product is 64 bits wide, so a huge processor count cannot wrap it.
  return static_cast<std::size_t>(std::min<std::uint64_t>(12 * counted, 64));
}

HashingPool::HashingPool(std::size_t limit) : m_Limit(std::max<std::size_t>(limit, 1)) {}

HashingPool::~HashingPool() { WaitAll(); }

void HashingPool::Run(std::function<void()> task) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_Queue.push_back(std::move(task));
  if (m_Idle > 0 || m_Threads.size() >= m_Limit) {
    m_Work.notify_one();
    return;
  }
  auto thread = std::make_unique<platform::WorkerThread>();
  if (thread->Start([this] { Serve(); }) != kErrSuccess) {
    // None was idle, and a busy thread rechecks the queue before it waits, so no notification is
    // needed.
    if (!m_Threads.empty()) return;  // the threads there are will take it
    // No thread to be had at all: do the work here.
    std::function<void()> work = std::move(m_Queue.back());
    // The lock was held since the push, so the last task is still this one.
    m_Queue.pop_back();
    lock.unlock();
    work();
    return;
  }
  m_Threads.push_back(std::move(thread));
  m_Peak = std::max(m_Peak, m_Threads.size());
}

void HashingPool::Serve() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;) {
    // Looked at before m_Closing, so closing still runs what is queued.
    if (!m_Queue.empty()) {
      std::function<void()> task = std::move(m_Queue.front());
      m_Queue.pop_front();
      lock.unlock();
      task();
      lock.lock();
      continue;
    }
    if (m_Closing) return;
    ++m_Idle;
    m_Work.wait(lock);
    --m_Idle;
  }
}

void HashingPool::WaitAll() {
  std::vector<std::unique_ptr<platform::WorkerThread>> threads;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Closing = true;
    threads.swap(m_Threads);
  }
  // Joined without the mutex, which Serve needs to finish.
  m_Work.notify_all();
  for (auto& thread : threads) thread->Join();  // each ends once the queue is empty
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Closing = false;
  m_Idle = 0;
}

}  // namespace tnv
