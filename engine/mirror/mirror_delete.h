// Removing what the destination of a mirror holds beyond its source
// (RemoveExtraItems), and clearing a single destination item of another kind
// out of the way of a copy (RemoveDestinationItem).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/model/file_info_container.h"
#include "engine/model/operation_context.h"
#include "engine/plan/prepare.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// Entry kinds a range of RemoveExtraItems holds.
inline constexpr std::uint32_t kRemoveFiles = 128;
inline constexpr std::uint32_t kRemoveReparsePoints = 1024;
inline constexpr std::uint32_t kRemoveDirectories = 16;

// Runs on the destination's container, whose m_Reference is the source's
// container (path index sorted) and whose anchors lead from each destination
// root back to its source root (the destination field holds the source
// root). Removes each entry of [first, last) that no anchor's candidate path
// keeps, by the keep rule the option words choose:
//   1  m_LinkFiles clear: the source has an entry at the candidate path;
//   2  m_LinkFiles set, m_SymlinkToSource clear: ... with the same m_FileIndex;
//   3  m_LinkFiles and m_SymlinkToSource set: ... and the entry is a directory or
//      a reparse point (files are never kept);
//   4  no reference container: nothing is kept.
// Under rules 1 to 3 an entry whose candidate path is one of the source's
// m_UnlistedFolders, or lies below one, is kept too: the source's walk could
// not see what is there.
// Counts, logs ("-f", "-d", "-j", "-m", "-s") and records failures (kinds 8
// to 12). 0, or 1235 when the channel reported a cancel (the range is still
// finished).
[[nodiscard]] ErrorCode RemoveExtraItems(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
                                         EntryIterator last, std::uint32_t entryKind);

// How many entries of [first, last) RemoveExtraItems would remove, by the
// same keep rules; nothing is touched, counted or reported.
std::uint64_t CountExtraItems(const FileInfoContainer& container, EntryIterator first, EntryIterator last);

// A mirror's destination is walked without entering its mount points: what a
// mount in DEST holds is never listed, so never removed. Called on the
// destination's container before its walk.
void KeepOutOfMounts(FileInfoContainer& destination);

// Removes the item at `path` that `existing` describes (its attribute word
// masked with 0x490 says what it is), counting and logging it into the
// operation's statistics and log: a directory and a file reparse point are counted
// and logged before the removal, a file and a directory reparse point after
// it. A file that cannot be deleted is recorded (kind 12), and so is a mount
// point, which stays as it is. True when the item
// was removed (a file that had vanished counts as removed).
bool RemoveDestinationItem(FileInfoContainer& container, const OperationContext& op, std::u16string_view path,
                           const FileInfo& existing);

}  // namespace tnv
