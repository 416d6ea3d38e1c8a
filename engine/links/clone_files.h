// The clone: each destination name becomes a hard link to its source file
// (or, with m_SymlinkToSource, a symbolic link to it), so that a clone costs no
// content. A file that cannot take that many more links (as a walk that knew
// the link counts tells) is copied once and the other names of its group are
// linked to the copy.
#pragma once

#include "engine/model/file_info_container.h"
#include "engine/model/operation_context.h"
#include "engine/plan/prepare.h"
#include "platform/error_codes.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// Clones the files of [first, last) (in hard-link key order, m_GroupSize set
// on the first entry of each group) to their destinations. A destination root
// that is missing is created with its parents. Never stops on a failed item;
// a cancel request is remembered and given back (1235) after the whole range.
[[nodiscard]] ErrorCode CloneFiles(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
                                   EntryIterator last);

}  // namespace tnv
