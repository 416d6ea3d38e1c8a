#include "engine/hashing_pool.h"

#include <algorithm>

namespace tnv {

struct HashingPool::Slot {
  platform::WorkerThread m_Thread;
  bool m_Ended = false;  // guarded by the pool's mutex
};

std::size_t HashingThreadLimit(std::uint32_t processors) {
  const std::uint64_t counted = std::max<std::uint32_t>(processors, 1);
  return static_cast<std::size_t>(std::min<std::uint64_t>(12 * counted, 64));
}

HashingPool::HashingPool(std::size_t limit) : m_Limit(std::max<std::size_t>(limit, 1)) {}

HashingPool::~HashingPool() { WaitAll(); }

void HashingPool::Run(std::function<void()> task) {
  auto slot = std::make_unique<Slot>();
  Slot* const raw = slot.get();
  auto work = std::make_shared<std::function<void()>>(std::move(task));
  // The routine holds the slot and the pool, both alive until the thread is
  // joined.
  auto routine = [this, raw, work] {
    (*work)();
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      raw->m_Ended = true;
      ++m_EndedCount;
    }
    m_Ended.notify_all();
  };
  std::unique_lock<std::mutex> lock(m_Mutex);
  // Started under the lock, so that the slot is in the table before the
  // thread can report its end.
  if (raw->m_Thread.Start(routine) != kErrSuccess) {
    lock.unlock();
    (*work)();  // no thread to be had: do the work here
    return;
  }
  m_Slots.push_back(std::move(slot));
  m_Peak = std::max(m_Peak, m_Slots.size());
  if (m_Slots.size() < m_Limit) return;
  m_Ended.wait(lock, [this] { return m_EndedCount > 0; });
  ReleaseEnded();
}

void HashingPool::ReleaseEnded() {
  auto ended = std::stable_partition(m_Slots.begin(), m_Slots.end(), [](const auto& s) { return !s->m_Ended; });
  for (auto it = ended; it != m_Slots.end(); ++it) (*it)->m_Thread.Join();
  m_EndedCount -= static_cast<std::size_t>(m_Slots.end() - ended);
  m_Slots.erase(ended, m_Slots.end());
}

void HashingPool::WaitAll() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_Ended.wait(lock, [this] { return m_EndedCount == m_Slots.size(); });
  ReleaseEnded();
}

}  // namespace tnv
