// The reparse point replication: the junctions, mount points and symbolic
// links of a prepared container (the range before m_LinkStart) are made again
// at the destination. A link whose target lies inside the copied trees (an
// inner link) is re-aimed into the destination trees, so that the copy is
// self-contained; a link whose target lies outside every source tree (an
// outer link) is left out (cropped) or reproduced pointing at the same target
// (spliced).
//
// A new link may point at a directory that only another new link makes (a
// junction into the target of another junction), so links are made in
// passes: one whose new target does not exist yet waits for the next pass,
// until a pass makes no progress; the rest are then made dangling.
#pragma once

#include <cstdint>

#include "engine/model/file_info_container.h"
#include "engine/model/operation_context.h"
#include "engine/plan/prepare.h"
#include "platform/error_codes.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// Replicates the reparse entries of [first, last) for operation `kind`: 128
// (copy, clone) makes them, 32 (mirror copy) compares each with m_Reference
// and leaves an unchanged one alone, 1 (smart move) re-aims the inner links
// where they are; any other kind makes nothing. Counts into the link blocks,
// logs ("+j", "&s", "=m", "#j", ...) and records failures (kinds 4, 5, 7, 24,
// 25). Each entry's m_Target text is consumed; its attribute word is left as
// it came. 0, or 1235 at a cancel (links not yet made stay unmade).
[[nodiscard]] ErrorCode ReplicateReparsePoints(FileInfoContainer& container, const OperationContext& op,
                                               EntryIterator first, EntryIterator last, OperationKind kind);

}  // namespace tnv
