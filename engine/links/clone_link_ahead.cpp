#include "engine/links/clone_link_ahead.h"

#include <algorithm>

#include "engine/model/path_contains.h"
#include "links/hardlink.h"

namespace tnv {
namespace {

// Threads that link at once, the worker included: the links of one file
// system scale over a few threads, and the machine is shared with the walk of
// the next job and with everything else running.
constexpr std::uint32_t kLinkingThreads = 4;
// A helper needs no deep stack: it builds paths and makes links.
constexpr std::size_t kHelperStack = 1024 * 1024;

}  // namespace

LinkAhead::LinkAhead(FileInfoContainer& c, EntryIterator first, EntryIterator last, std::size_t capacity,
                     std::size_t minimum)
    : m_C(c), m_Tree(DestinationOf(c)), m_First(first), m_Count(static_cast<std::size_t>(last - first)), m_Capacity(capacity) {
  if (!Qualifies(minimum)) {
    m_Ahead = {};
    m_ChunkStart = {};
    return;
  }
  m_Chunks = m_ChunkStart.size() - 1;
  m_Done = std::make_unique<std::atomic<bool>[]>(m_Chunks);
  for (std::size_t i = 0; i < m_Chunks; ++i) m_Done[i].store(false, std::memory_order_relaxed);
  m_Own = std::make_unique<EntryDestination>(m_C.m_Anchors, m_Capacity);
  const std::uint32_t helpers = std::min(m_C.m_ProcessorCount, kLinkingThreads) - 1;
  for (std::uint32_t i = 0; i < helpers; ++i) {
    auto thread = std::make_unique<platform::WorkerThread>();
    if (thread->Start([this] { Serve(); }, kHelperStack) != kErrSuccess) break;  // the worker does the rest
    m_Threads.push_back(std::move(thread));
  }
}

LinkAhead::~LinkAhead() {
  // The worker has taken every answer it needed (or is leaving on an
  // exception): no helper begins another chunk, and the ones begun end.
  if (Active()) m_Next.store(m_Chunks, std::memory_order_relaxed);
  for (auto& thread : m_Threads) thread->Join();
}

bool LinkAhead::Qualifies(std::size_t minimum) {
  if (m_Count < minimum || m_C.m_ProcessorCount < 2 || m_Tree.Plans() ||
      (m_C.m_Flags & kFlagSymlinkToSource) != 0)
    return false;
  // Which entries are taken ahead, in the worker's own walk of the range: a
  // group that the link-limit copy takes is the worker's, as is a file whose
  // index is no identity or whose link count is too high to leave room for
  // a second name per name. Chunks end only between files.
  m_Ahead.assign(m_Count, 0);
  m_ChunkStart.assign(1, 0);
  std::vector<bool> used(m_C.m_Anchors.Size(), false);
  std::size_t ahead = 0;
  for (std::size_t i = 0; i < m_Count; ++i) {
    const FileInfo& entry = *m_First[static_cast<std::ptrdiff_t>(i)];
    if (i - m_ChunkStart.back() >= kChunk) {
      const FileInfo& previous = *m_First[static_cast<std::ptrdiff_t>(i) - 1];
      if (entry.m_FileIndex != previous.m_FileIndex || entry.m_VolumeSerial != previous.m_VolumeSerial)
        m_ChunkStart.push_back(i);
    }
    if (NeedsLinkLimitCopy(m_C, entry)) {
      // Its members the worker takes with it; they stay in this chunk.
      i += entry.m_GroupSize > 1 ? entry.m_GroupSize - 1 : 0;
      continue;
    }
    const std::uint64_t count = entry.LinkCount();
    if (count == 1 || 2 * count > m_C.m_MaxLinks || entry.m_VolumeSerial == kForeignVolumeSerial) continue;
    if (entry.m_AnchorIndex < 0 || static_cast<std::size_t>(entry.m_AnchorIndex) >= used.size()) continue;
    used[static_cast<std::size_t>(entry.m_AnchorIndex)] = true;
    m_Ahead[i] = 1;
    ++ahead;
  }
  m_ChunkStart.push_back(m_Count);
  if (ahead < minimum) return false;
  // The destination roots of those entries: each must be there already
  // (the worker would otherwise make it on the way, in its turn) and none
  // may be or contain another (two entries would share a destination name,
  // and which of them came first would decide the answers).
  std::vector<std::u16string_view> roots;
  for (std::size_t a = 0; a < used.size(); ++a) {
    if (!used[a]) continue;
    std::u16string_view root = m_C.m_Anchors[a].m_Destination;
    if (!root.empty() && root.back() == Separator(m_C.m_Anchors.Style())) root.remove_suffix(1);
    if (root.empty() || !m_Tree.NameExists(root)) return false;
    roots.push_back(root);
  }
  for (std::size_t a = 0; a < roots.size(); ++a) {
    for (std::size_t b = 0; b < roots.size(); ++b) {
      if (a != b && PathContains(roots[a], roots[b], m_C.m_Anchors.Style())) return false;
    }
  }
  m_Answers.assign(m_Count, kNotAhead);
  return true;
}

void LinkAhead::Serve() {
  EntryDestination path(m_C.m_Anchors, m_Capacity);
  for (;;) {
    const std::size_t chunk = m_Next.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= m_Chunks) return;
    MakeChunk(chunk, path);
  }
}

void LinkAhead::MakeChunk(std::size_t chunk, EntryDestination& path) {
  for (std::size_t i = m_ChunkStart[chunk]; i < m_ChunkStart[chunk + 1]; ++i) {
    if (m_Ahead[i] == 0) continue;
    const FileInfo& entry = *m_First[static_cast<std::ptrdiff_t>(i)];
    // A destination that cannot be built is left to the worker, which
    // records it as it always does.
    if (path.Build(entry) != EntryDestination::Outcome::Built) continue;
    m_Answers[i] = CreateHardlinkToEntry(m_Tree, entry.m_Path.View(), path.Path(), entry);
  }
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Done[chunk].store(true, std::memory_order_release);
  }
  m_ChunkDone.notify_all();
}

void LinkAhead::EnsureDone(std::size_t chunk) {
  while (!m_Done[chunk].load(std::memory_order_acquire)) {
    // A chunk up to this one that no helper has taken yet the worker makes
    // itself rather than wait for a helper to come to it.
    std::size_t next = m_Next.load(std::memory_order_relaxed);
    if (next <= chunk) {
      if (m_Next.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) MakeChunk(next, *m_Own);
      continue;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_ChunkDone.wait(lock, [&] { return m_Done[chunk].load(std::memory_order_acquire); });
  }
}

std::optional<ErrorCode> LinkAhead::Take(std::size_t index) {
  if (!Active() || index >= m_Count || m_Ahead[index] == 0) return std::nullopt;
  while (index >= m_ChunkStart[m_Cursor + 1]) {
    ++m_Cursor;
    m_CursorDone = false;
  }
  if (!m_CursorDone) {
    EnsureDone(m_Cursor);
    m_CursorDone = true;
  }
  // A helper that could not build the destination left the entry to the
  // worker.
  if (m_Answers[index] == kNotAhead) return std::nullopt;
  return m_Answers[index];
}

}  // namespace tnv
