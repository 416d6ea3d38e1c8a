// The worker threads of the multi-item operations: one thread per operation,
// per walk and per container release, each started with a stack reserve of
// 45,000,000 bytes and handed one argument record, which the thread routine
// releases before it ends. A routine stores its operation's result in the
// progress channel's result field; the driver reads it after the thread has
// ended. The thread belongs to the channel (m_Thread), which joins it at the
// latest when it is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/model/anchor_path.h"
#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "platform/error_codes.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// The record of the five operation threads. Not owning.
struct WorkerArgs {
  CopyStatistics* m_Statistics;
  FailureList* m_Failures;
  ProgressChannel* m_Channel;
  FileInfoContainer* m_Container;
};

// The record of the walk thread; it owns its anchor list.
struct EnumerateArgs {
  std::vector<AnchorPath> m_Anchors;
  CopyStatistics* m_Statistics;
  FailureList* m_Failures;
  ProgressChannel* m_Channel;
  FileInfoContainer* m_Container;
};

// The record of the release thread. Not owning; the third pointer is not used.
struct ReleaseArgs {
  ProgressChannel* m_Channel;
  FileInfoContainer* m_Container;
  void* m_Unused;
};

// Thread routines: each runs its operation with the record's fields, stores
// the result in the channel, releases the record and gives 1.
std::uint32_t CopyThread(std::unique_ptr<WorkerArgs> args);
std::uint32_t CloneThread(std::unique_ptr<WorkerArgs> args);
std::uint32_t MoveThread(std::unique_ptr<WorkerArgs> args);
std::uint32_t MirrorDeleteThread(std::unique_ptr<WorkerArgs> args);
std::uint32_t MirrorCopyThread(std::unique_ptr<WorkerArgs> args);
std::uint32_t WalkThread(std::unique_ptr<EnumerateArgs> args);
std::uint32_t ReleaseThread(std::unique_ptr<ReleaseArgs> args);

// Starters: make the record, start the routine on a new thread that the
// channel keeps. 0, or the error of starting the thread (nothing runs then;
// the channel's result is that error).
//
// `kind` selects the operation thread (a value that names none is refused
// with kErrInvalidParameter). `pausePoint`
// names the thread for the cancellation tests (platform/test_pause.h); it is
// reached before the operation begins, and left once the channel is
// cancelled.
[[nodiscard]] ErrorCode StartOperationThread(OperationKind kind, FileInfoContainer& container,
                                             CopyStatistics& statistics, FailureList& failures,
                                             ProgressChannel& channel, std::string_view pausePoint = {});
[[nodiscard]] ErrorCode StartWalkThread(std::vector<AnchorPath> anchors, FileInfoContainer& container,
                                        CopyStatistics& statistics, FailureList& failures, ProgressChannel& channel,
                                        std::string_view pausePoint = {});
[[nodiscard]] ErrorCode StartReleaseThread(FileInfoContainer& container, ProgressChannel& channel);

// Waits up to `milliseconds` for the channel's thread; true when it has ended
// (or none was started). WaitEnded waits without a time limit.
bool WaitThread(ProgressChannel& channel, std::uint32_t milliseconds);
void WaitEnded(ProgressChannel& channel);

}  // namespace tnv
