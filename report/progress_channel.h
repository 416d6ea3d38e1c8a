// The progress channel: the one record that a worker thread and the main
// thread share while a multi-item operation runs. Workers report the current
// item and advance the counters; the main thread's pumps fetch the texts and
// read the counters every 250 ms, and write the cancel flag once, from 0 to 1.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/worker_thread.h"

namespace tnv {

// Capacity of a path buffer in UTF-16 units, terminator included.
inline constexpr std::size_t kPathBufferChars = 8192;

// Three 64-bit work counters (points, bytes, items): the estimate that Prepare
// gives, the dialog's totals and the overall done counters of a two-phase run.
// Added to atomically because the main thread reads them meanwhile.
struct ProgressCounters {
  std::atomic<std::uint64_t> m_Points{0};
  std::atomic<std::uint64_t> m_Bytes{0};
  std::atomic<std::uint64_t> m_Items{0};

  void Add(std::uint64_t points, std::uint64_t bytes, std::uint64_t items) {
    m_Points.fetch_add(points, std::memory_order_relaxed);
    m_Bytes.fetch_add(bytes, std::memory_order_relaxed);
    m_Items.fetch_add(items, std::memory_order_relaxed);
  }
  void Store(std::uint64_t points, std::uint64_t bytes, std::uint64_t items) {
    m_Points.store(points, std::memory_order_relaxed);
    m_Bytes.store(bytes, std::memory_order_relaxed);
    m_Items.store(items, std::memory_order_relaxed);
  }
};

class ProgressChannel {
 public:
  ProgressChannel();
  ProgressChannel(const ProgressChannel&) = delete;
  ProgressChannel& operator=(const ProgressChannel&) = delete;
  // Joins the channel's worker thread, if one was started, before the texts go.
  ~ProgressChannel() = default;

  bool Cancelled() const { return m_Cancel.load(std::memory_order_relaxed) != 0; }
  // Main thread only: the user's cancel. Never reset.
  void Cancel() { m_Cancel.store(1, std::memory_order_relaxed); }

  // The caller of a content copy moves the done counters into the bases right
  // before it, so that CopyProgress can count the file's bytes on top of them.
  void TakeBases();

  std::atomic<std::uint64_t> m_PointsDone{0};
  std::atomic<std::uint64_t> m_BytesDone{0};
  std::atomic<std::uint64_t> m_ItemsDone{0};
  std::atomic<std::uint64_t> m_PointsBase{0};
  std::atomic<std::uint64_t> m_BytesBase{0};
  std::atomic<std::uint64_t> m_ItemsBase{0};

  std::mutex m_Lock;  // guards the two texts
  char16_t m_CurrentItem[kPathBufferChars];
  char16_t m_CurrentTarget[kPathBufferChars];

  std::atomic<std::uint32_t> m_Result{0};  // the worker's operation result
  std::atomic<std::uint32_t> m_Cancel{0};  // 0, or 1 once the user cancelled

  // The worker that reports through this channel; declared last so that it is
  // joined before anything else of the channel is destroyed.
  std::unique_ptr<platform::WorkerThread> m_Thread;
};

// Worker side: offers the current item (and its destination, or none) to the
// main thread. 0 when stored; kErrItemSlotBusy when the main thread has not yet
// fetched the previous item (nothing changes, the worker goes on);
// kErrRequestAborted once the user has cancelled (nothing is stored).
// A text longer than the slot is cut to fit.
[[nodiscard]] ErrorCode ReportItem(ProgressChannel* channel, std::u16string_view item,
                                   std::optional<std::u16string_view> target = std::nullopt);

// The progress routine that the tree copy hands to the content copier, in the
// shape of the platform's copy progress callback. `data` is the channel (or
// null). Sets the done counters to base + bytes transferred (items to their
// base) and answers kProgressCancel once the channel is cancelled.
inline constexpr std::uint32_t kProgressContinue = 0;
inline constexpr std::uint32_t kProgressCancel = 1;
inline constexpr std::uint32_t kProgressStop = 2;
using ProgressRoutine = std::uint32_t (*)(std::uint64_t totalSize, std::uint64_t totalTransferred,
                                          std::uint64_t streamSize, std::uint64_t streamTransferred,
                                          std::uint32_t streamNumber, std::uint32_t reason,
                                          std::intptr_t source, std::intptr_t destination, void* data);
std::uint32_t CopyProgress(std::uint64_t totalSize, std::uint64_t totalTransferred, std::uint64_t streamSize,
                           std::uint64_t streamTransferred, std::uint32_t streamNumber, std::uint32_t reason,
                           std::intptr_t source, std::intptr_t destination, void* data);

// Main-thread side: the first step of both pumps. The pump keeps its two
// buffers from call to call, so that when the channel holds no new text it
// shows again what it showed last time.
class PumpTexts {
 public:
  PumpTexts();
  // Moves a new item and target out of the channel (emptying its slots).
  // Gives true when a new item was fetched.
  bool Fetch(ProgressChannel& channel);
  std::u16string_view Item() const;
  std::u16string_view Target() const;

 private:
  char16_t m_Item[kPathBufferChars];
  char16_t m_Target[kPathBufferChars];
};

}  // namespace tnv
