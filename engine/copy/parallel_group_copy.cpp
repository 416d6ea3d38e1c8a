#include "engine/copy/parallel_group_copy.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/copy/copy_file_full.h"
#include "engine/copy/tree_copy.h"
#include "platform/worker_thread.h"

namespace tnv {
namespace {

// A copy thread's stack: the content copier and the group copy keep their
// path buffers on the heap, so a small reserve is plenty.
constexpr std::size_t kCopyThreadStack = 4u << 20;

// The content copier's progress routine for shared channels: the done
// counters move when a file is finished, so here only a cancel is answered.
std::uint32_t CancelOnlyProgress(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t,
                                 std::uint32_t, std::intptr_t, std::intptr_t, void* data) {
  const auto* channel = static_cast<const ProgressChannel*>(data);
  return channel != nullptr && channel->Cancelled() ? kProgressCancel : kProgressContinue;
}

// What one group left for the log and the failure list.
struct GroupOutput {
  LogCapture m_Lines;
  FailureList m_Failures;
  bool Empty() const { return m_Lines.empty() && m_Failures.empty(); }
};

// Writes the groups' outputs in group order: a finished group's output waits
// until every group before it is finished too.
class OrderedOutput {
 public:
  OrderedOutput(const LogSink& log, FailureList& failures, std::size_t groups)
      : m_Log(log), m_Failures(failures), m_Done(groups, 0) {}

  void Finish(std::size_t group, GroupOutput&& output) {
    const std::lock_guard<std::mutex> guard(m_Lock);
    if (!output.Empty()) m_Waiting.emplace(group, std::move(output));
    m_Done[group] = 1;
    while (m_Next < m_Done.size() && m_Done[m_Next] != 0) WriteGroup(m_Next++);
  }

  // After the threads are joined: what still waits (groups after one that
  // was never taken, after a cancel), in group order.
  void Flush() {
    const std::lock_guard<std::mutex> guard(m_Lock);
    while (!m_Waiting.empty()) WriteGroup(m_Waiting.begin()->first);
  }

 private:
  void WriteGroup(std::size_t group) {
    const auto it = m_Waiting.find(group);
    if (it == m_Waiting.end()) return;
    m_Log.Write(it->second.m_Lines);
    for (PathNameStatus& failure : it->second.m_Failures) m_Failures.push_back(std::move(failure));
    m_Waiting.erase(it);
  }

  const LogSink& m_Log;
  FailureList& m_Failures;
  std::mutex m_Lock;
  std::vector<unsigned char> m_Done;
  std::size_t m_Next = 0;
  std::map<std::size_t, GroupOutput> m_Waiting;
};

class GroupCopier {
 public:
  GroupCopier(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
              std::vector<std::size_t>&& starts, OperationKind kind)
      : m_Container(container),
        m_Op(op),
        m_First(first),
        m_Starts(std::move(starts)),
        m_Output(op.m_Log, op.m_Failures, m_Starts.size() - 1),
        m_Kind(kind) {}

  // One thread's share: groups until none is left or a cancel was seen.
  void Run(CopyStatistics& statistics) {
    auto state = std::make_unique<GroupCopyState>();
    std::vector<unsigned char> scratch(kInitialSecurityBufferSize);
    state->m_Scratch = &scratch;
    state->m_SharedChannel = true;
    state->m_Destination.ShareRootsUnder(&m_RootLock);
    const std::size_t groups = m_Starts.size() - 1;
    while (!m_Aborted.load(std::memory_order_relaxed)) {
      const std::size_t group = m_NextGroup.fetch_add(1, std::memory_order_relaxed);
      if (group >= groups) break;
      GroupOutput output;
      // The group's lines and failures wait in its output until every
      // earlier group's are written.
      const OperationContext groupOp =
          m_Op.With(statistics, output.m_Failures, LogSink::HoldingInto(output.m_Lines, m_Op.m_Log));
      const ErrorCode result = CopyGroup(m_Container, groupOp, *state,
                                         m_First + static_cast<std::ptrdiff_t>(m_Starts[group]),
                                         m_First + static_cast<std::ptrdiff_t>(m_Starts[group + 1]), m_Kind,
                                         CancelOnlyProgress);
      if (result == kErrRequestAborted) m_Aborted.store(true, std::memory_order_relaxed);
      m_Output.Finish(group, std::move(output));
    }
  }

  void Flush() { m_Output.Flush(); }
  bool Aborted() const { return m_Aborted.load(); }

 private:
  FileInfoContainer& m_Container;
  const OperationContext& m_Op;
  EntryIterator m_First;
  const std::vector<std::size_t> m_Starts;  // group starts, then the end
  OrderedOutput m_Output;
  OperationKind m_Kind;
  std::mutex m_RootLock;
  std::atomic<std::size_t> m_NextGroup{0};
  std::atomic<bool> m_Aborted{false};
};

void AddInto(CopyStatistics& total, const CopyStatistics& part) {
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    const auto counter = static_cast<Counter>(i);
    if (const std::uint64_t amount = part.Get(counter); amount != 0) total.Add(counter, amount);
  }
}

}  // namespace

std::uint32_t DefaultCopyThreads(std::uint32_t processors) { return std::clamp<std::uint32_t>(processors, 1, 8); }

ErrorCode CopyGroupsParallel(FileInfoContainer& c, const OperationContext& op, EntryIterator first, EntryIterator last,
                             OperationKind kind, std::uint32_t threads) {
  std::vector<std::size_t> starts;
  (void)ForEachGroup(first, last, [&](EntryIterator groupFirst, EntryIterator) {  // the handler never stops it
    starts.push_back(static_cast<std::size_t>(groupFirst - first));
    return kErrSuccess;
  });
  starts.push_back(static_cast<std::size_t>(last - first));
  const std::size_t groups = starts.size() - 1;
  const std::size_t count = std::min<std::size_t>(std::max<std::uint32_t>(threads, 1), std::max<std::size_t>(groups, 1));

  GroupCopier copier(c, op, first, std::move(starts), kind);
  std::vector<std::unique_ptr<CopyStatistics>> parts;
  std::vector<std::unique_ptr<platform::WorkerThread>> helpers;
  for (std::size_t i = 0; i < count; ++i) parts.push_back(std::make_unique<CopyStatistics>());
  for (std::size_t i = 1; i < count; ++i) {
    auto helper = std::make_unique<platform::WorkerThread>();
    CopyStatistics* part = parts[i].get();
    // A thread that cannot be started leaves its share to the others.
    if (helper->Start([&copier, part] { copier.Run(*part); }, kCopyThreadStack) != kErrSuccess) break;
    helpers.push_back(std::move(helper));
  }
  copier.Run(*parts[0]);
  for (auto& helper : helpers) helper->Join();
  copier.Flush();
  for (const auto& part : parts) AddInto(op.m_Statistics, *part);
  return copier.Aborted() ? kErrRequestAborted : kErrSuccess;
}

}  // namespace tnv
