// The tree walk: fills a container with one entry per directory, file and
// reparse point below the anchors' sources, with the identities that make hard
// links recognisable, and decides which links are walked through.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/file_info_container.h"
#include "platform/error_codes.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// The stack the walk may use; the walk thread is given this much.
inline constexpr std::uint64_t kWalkStackBudget = 45000000;

// Walks the sources of `anchors` (appended to the container's anchors first).
// 0 when every anchor was walked; otherwise the first error that stopped the
// walk: 3 (a source root is missing), 1235 (cancelled), 1282 (stack budget),
// or the error of opening a source root. A folder it could not list whole
// is recorded as a failure, the walk goes on, and the folder's path is added
// to the container's m_UnlistedFolders.
[[nodiscard]] ErrorCode Enumerate(FileInfoContainer& container, const std::vector<AnchorPath>& anchors,
                                  CopyStatistics& statistics, FailureList& failures, ProgressChannel* channel);

}  // namespace tnv
