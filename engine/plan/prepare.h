// Bringing a container's entries into the shape the tree operations work in:
// reparse points, files grouped by hard link, files of other volumes,
// directories; the work estimate; and the other orders and lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/model/file_info_container.h"
#include "engine/model/operation_kind.h"
#include "report/copy_statistics.h"
#include "report/progress_channel.h"

namespace tnv {


// -1 when the container was prepared already (nothing changes), 0 without a
// counter triple, otherwise EstimateWork's result.
[[nodiscard]] int Prepare(FileInfoContainer& container, OperationKind kind, CopyStatistics& statistics,
                          ProgressCounters* estimate = nullptr);

// Adds the estimated work of operation `kind` to `estimate`. Result 1.
int EstimateWork(const FileInfoContainer& container, OperationKind kind, ProgressCounters& estimate);

using EntryIterator = std::vector<FileInfo*>::iterator;

// Calls `handler` once per hard-link group of [first, last) (a range in
// hard-link key order) with the group's first and end position. Stops at once
// with kErrRequestAborted when the handler gives it; otherwise 0.
[[nodiscard]] ErrorCode ForEachGroup(EntryIterator first, EntryIterator last,
                                     const std::function<ErrorCode(EntryIterator, EntryIterator)>& handler);

// The entry whose path is exactly `path` (16-bit units compared as they
// are), or null. Sees the entries of the last BuildPathIndex.
FileInfo* FindByPath(const FileInfoContainer& container, std::u16string_view path);
// Makes the path index ready for FindByPath: a hash table over m_PathIndex,
// built in one pass, so a lookup costs one hash and mostly one comparison.
void BuildPathIndex(FileInfoContainer& container);

// Re-roots every entry of m_Entries onto `newRoot` and replaces the anchors.
void Rebase(FileInfoContainer& container, std::u16string_view newRoot, const std::vector<AnchorPath>& anchors);

// Gives runs of equal digests (two or more) one file index each, from 16 up,
// and their length as link count. Result 0.
int GroupDigests(EntryIterator first, EntryIterator last);

// The two tree orders (by anchor, then path ascending or descending).
void SortParentsFirst(EntryIterator first, EntryIterator last);
void SortChildrenFirst(EntryIterator first, EntryIterator last);
// Path order over entries.
void SortByPath(EntryIterator first, EntryIterator last);

}  // namespace tnv
