// The content copy of a smart or mirror copy on several threads. The hard-link groups
// of the range are independent of one another once the directories exist, so
// each thread takes the next group not yet taken and copies it as the single
// worker would. Each thread counts into statistics of its own and holds its
// log lines and failure records back per group; they are written in group
// order as soon as every earlier group is done, so the log and the failure
// list read exactly as one worker's would. The statistics are added up when
// all threads have been joined.
#pragma once

#include <cstdint>

#include "engine/model/file_info_container.h"
#include "engine/model/operation_context.h"
#include "engine/plan/prepare.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// Copies the groups of [first, last) (hard-link key order) on `threads`
// threads, the calling thread one of them; fewer when a thread cannot be
// started. 0, or 1235 once the operation's channel reports a cancel: every thread ends
// its current group and takes no other.
[[nodiscard]] ErrorCode CopyGroupsParallel(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
                                           EntryIterator last, OperationKind kind, std::uint32_t threads);

// The copy threads a smart copy uses by default: the processors, at most 8.
std::uint32_t DefaultCopyThreads(std::uint32_t processors);

}  // namespace tnv
