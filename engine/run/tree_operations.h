// The five container operations that a worker thread runs, one per operation
// kind, each a fixed list of tree operations over the prepared ranges of the
// container. They give 0, or 1235 (kErrRequestAborted) as soon as a step
// gives it; failures of single items reach the caller through the failure
// list and the statistics, never as the result.
#pragma once

#include "engine/model/file_info_container.h"
#include "engine/model/operation_kind.h"
#include "engine/model/operation_context.h"
#include "platform/error_codes.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// Kind 128: copies the source trees to their destinations, keeping hard-link
// groups.
[[nodiscard]] ErrorCode SmartCopy(FileInfoContainer& container, const OperationContext& op);
// Kind 4: rebuilds the trees at their destinations with every file a hard
// link (or symbolic link) to its source file.
[[nodiscard]] ErrorCode SmartClone(FileInfoContainer& container, const OperationContext& op);
// Kind 32, on the source's container (m_Reference the destination's): copies
// or links into the destination what is new or changed.
[[nodiscard]] ErrorCode MirrorCopy(FileInfoContainer& container, const OperationContext& op);
// Kind 64, on the destination's container (m_Reference the source's):
// removes what the source no longer has; nothing at all when that would be
// more than the container's m_RemovalLimit items, whose number it then
// leaves in m_RemovalsWithheld.
[[nodiscard]] ErrorCode MirrorDelete(FileInfoContainer& container, const OperationContext& op);
// Kind 1: re-aims the links of moved trees in place, writes their times back
// and removes the directory the first anchor names as its destination.
[[nodiscard]] ErrorCode SmartMove(FileInfoContainer& container, const OperationContext& op);

// The operation of `kind` (1, 4, 32, 64, 128) with the container's options
// and item log; 0 and nothing done for any other kind.
[[nodiscard]] ErrorCode RunOperation(OperationKind kind, FileInfoContainer& container, CopyStatistics& statistics,
                                     FailureList& failures, ProgressChannel* channel);

}  // namespace tnv
