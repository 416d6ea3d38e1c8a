/*
 * Puts a long operation on its own thread and brings its result back through a ProgressChannel. A
 * starter makes an argument record on the heap and wraps its raw pointer in a closure; Start
 * launches the thread with it and stores the thread in the channel. On the new thread the closure
 * turns the pointer back into a unique_ptr and calls the routine. Containers, statistics, failure
 * lists and channels are only borrowed, so they must outlive the thread.
 */
#include "engine/run/worker_threads.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "engine/run/tree_operations.h"
#include "engine/walk/enumerate.h"
#include "platform/test_pause.h"
#include "platform/worker_thread.h"

namespace tnv {
namespace {

// The thread's exit code: always 1, it carries nothing.
constexpr std::uint32_t kThreadExit = 1;

std::uint32_t RunOperationThread(OperationKind kind, std::unique_ptr<WorkerArgs> args) {
  const ErrorCode result = RunOperation(kind, *args->m_Container, *args->m_Statistics, *args->m_Failures,
                                        args->m_Channel);
  // Without a channel the result is dropped, because the exit code is the same for success and
  // failure.
  if (args->m_Channel != nullptr) args->m_Channel->m_Result.store(result);
  args.reset();
  return kThreadExit;
}

// Holds the worker at its pause point, when a test asked for one, until the
// run is cancelled.
void PauseForTest(const std::string& point, ProgressChannel& channel) {
  if (point.empty()) return;
  // Leaving the pause does not skip the routine: it is still called, with a channel that is
  // already cancelled.
  platform::TestPausePoint(point, [&channel] { return channel.Cancelled(); });
}

// A failed start is both returned and stored in the channel, so a caller that reads only m_Result
// sees it too; m_Thread then stays as it was.
ErrorCode Start(ProgressChannel& channel, std::function<void()> routine) {
  auto thread = std::make_unique<platform::WorkerThread>();
  const ErrorCode started = thread->Start(std::move(routine), platform::kWorkerStackSize);
  if (started != 0) {
    channel.m_Result.store(started);
    return started;
  }
  // The routine may already be running, or even have ended, before this assignment, so it must not
  // rely on m_Thread.
  channel.m_Thread = std::move(thread);
  return 0;
}

}  // namespace

std::uint32_t CopyThread(std::unique_ptr<WorkerArgs> args) {
  return RunOperationThread(kOpSmartCopy, std::move(args));
}
std::uint32_t CloneThread(std::unique_ptr<WorkerArgs> args) {
  return RunOperationThread(kOpSmartClone, std::move(args));
}
std::uint32_t MoveThread(std::unique_ptr<WorkerArgs> args) {
  return RunOperationThread(kOpSmartMove, std::move(args));
}
std::uint32_t MirrorDeleteThread(std::unique_ptr<WorkerArgs> args) {
  return RunOperationThread(kOpMirrorDelete, std::move(args));
}
std::uint32_t MirrorCopyThread(std::unique_ptr<WorkerArgs> args) {
  return RunOperationThread(kOpMirrorCopy, std::move(args));
}

std::uint32_t WalkThread(std::unique_ptr<EnumerateArgs> args) {
  const ErrorCode result =
      Enumerate(*args->m_Container, args->m_Anchors, *args->m_Statistics, *args->m_Failures, args->m_Channel);
  if (args->m_Channel != nullptr) args->m_Channel->m_Result.store(result);
  args.reset();  // the anchor list goes with the record
  return kThreadExit;
}

std::uint32_t ReleaseThread(std::unique_ptr<ReleaseArgs> args) {
  // The cast keeps the bits of a negative result: -1 would arrive in the channel as 4294967295.
  const int result = args->m_Container->Clear();
  if (args->m_Channel != nullptr) args->m_Channel->m_Result.store(static_cast<std::uint32_t>(result));
  args.reset();
  return kThreadExit;
}

ErrorCode StartOperationThread(OperationKind kind, FileInfoContainer& container, CopyStatistics& statistics,
                               FailureList& failures, ProgressChannel& channel, std::string_view pausePoint) {
  using Routine = std::uint32_t (*)(std::unique_ptr<WorkerArgs>);
  Routine routine = nullptr;
  switch (kind) {
    case OperationKind::SmartCopy: routine = &CopyThread; break;
    case OperationKind::SmartClone: routine = &CloneThread; break;
    case OperationKind::SmartMove: routine = &MoveThread; break;
    case OperationKind::MirrorDelete: routine = &MirrorDeleteThread; break;
    case OperationKind::MirrorCopy: routine = &MirrorCopyThread; break;
    // Refused before a record exists or Start is called, so the channel's result stays untouched
    // here.
    default: return kErrInvalidParameter;
  }
  auto args = std::make_unique<WorkerArgs>(WorkerArgs{&statistics, &failures, &channel, &container});
  // The record travels into the thread as a raw pointer so that the routine,
  // and only it, releases it.
  WorkerArgs* handoff = args.release();
  // std::function needs a copyable closure, which a captured unique_ptr would prevent. The pause
  // point is copied into a string because the caller's view may be gone when the thread reads it.
  const ErrorCode started = Start(channel, [routine, handoff, &channel, point = std::string(pausePoint)] {
    PauseForTest(point, channel);
    (void)routine(std::unique_ptr<WorkerArgs>(handoff));
  });
  // Only after a failed start does the record still belong here; otherwise the thread may already
  // have freed it.
  if (started != 0) delete handoff;
  return started;
}

ErrorCode StartWalkThread(std::vector<AnchorPath> anchors, FileInfoContainer& container, CopyStatistics& statistics,
                          FailureList& failures, ProgressChannel& channel, std::string_view pausePoint) {
  // The anchors are moved into the record, so the walk does not depend on the caller's list.
  EnumerateArgs* handoff = new EnumerateArgs{std::move(anchors), &statistics, &failures, &channel, &container};
  const ErrorCode started = Start(channel, [handoff, &channel, point = std::string(pausePoint)] {
    PauseForTest(point, channel);
    (void)WalkThread(std::unique_ptr<EnumerateArgs>(handoff));
  });
  if (started != 0) delete handoff;
  return started;
}

ErrorCode StartReleaseThread(FileInfoContainer& container, ProgressChannel& channel) {
  ReleaseArgs* handoff = new ReleaseArgs{&channel, &container, nullptr};
  // There is no pause point here: the clearing begins as soon as the thread runs.
  const ErrorCode started =
      Start(channel, [handoff] { (void)ReleaseThread(std::unique_ptr<ReleaseArgs>(handoff)); });
  if (started != 0) delete handoff;
  return started;
}

bool WaitThread(ProgressChannel& channel, std::uint32_t milliseconds) {
  // This also covers a channel whose only start failed, since Start left it without a thread.
  if (!channel.m_Thread) return true;
  return channel.m_Thread->WaitFor(std::chrono::milliseconds(milliseconds));
}

void WaitEnded(ProgressChannel& channel) {
  // The thread object stays in the channel after the join.
  if (channel.m_Thread) channel.m_Thread->Join();
}

}  // namespace tnv
