// The last steps of a copy, clone or move: the destination directories and
// links get back the times and attributes of their sources (creating items
// inside a directory changes its last-write time), and the destination roots
// get the attributes, security and times of the source roots.
#pragma once

#include <cstdint>

#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "platform/error_codes.h"
#include "report/progress_channel.h"
#include "report/result_recorder.h"

namespace tnv {

// Sorts [first, last) children first (by anchor, then path descending) and
// gives each destination item, or in a move (mode bit 0x1) each item's own
// path, the times and attribute word stored in its entry. In a mirror copy
// (mode bit 0x20) an item that the destination container (m_Reference) holds
// unchanged is not touched, unless it is a folder in which the run removed or
// replaced a name (DestinationTree::NamesChangedIn of either side's tree). Items that cannot be changed are left as they
// are. 0, or 1235 at the first cancel, which leaves the rest untouched.
[[nodiscard]] ErrorCode RestoreTimes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                       ProgressChannel* progress, OperationKind mode);
// The same, recording through `record` what a mirror changed in place of a
// folder's permission bits and ACLs.
[[nodiscard]] ErrorCode RestoreTimes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                                     ProgressChannel* progress, OperationKind mode, ResultRecorder& record);

// Sorts [first, last) like RestoreTimes and hands each root's existing
// destination to the content copier with the directory flags, so that it gets
// the source root's attributes, times and (in backup mode) security. The
// copier's outcome and its failure records are not kept. 0, or 1235 at the
// first cancel.
[[nodiscard]] ErrorCode CopyRootAttributes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                             ProgressChannel* progress, OperationKind mode);

}  // namespace tnv
