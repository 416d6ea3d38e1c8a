// The tree copy: creates a prepared container's directories at the anchors'
// destinations and copies its files one hard-link group at a time, copying
// the first name and linking the others to the copy.
//
// Two operation kinds reach it: 128 (SmartCopy, the directories of
// SmartClone) copies everything; 32 (MirrorCopy) compares each item with the
// container's m_Reference at the same destination path and copies only what
// differs. Runs on one worker thread per container; it shares only the
// progress channel with the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/destination/destination_path.h"
#include "engine/model/file_info_container.h"
#include "engine/model/operation_context.h"
#include "engine/plan/prepare.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// Creates the destination directories of [first, last) (directory entries;
// the range is sorted parents first), giving each the metadata of its source
// through the content copier. 0, or 1235 when the operation's channel reports
// a cancel.
[[nodiscard]] ErrorCode CopyDirectories(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
                                        EntryIterator last, OperationKind kind);

// What CopyGroup carries from group to group: the destination path with its
// current anchor, and (Linux) the names the destination container knows per
// file, built the first time re-linking needs them.
struct GroupCopyState {
  DestinationPath m_Destination;
  bool m_NamesBuilt = false;
  std::vector<const FileInfo*> m_ReferenceFiles;  // m_Reference's files by (serial, index)
  // A copy thread's own buffer for the content copier; null: the container's.
  std::vector<unsigned char>* m_Scratch = nullptr;
  // Several threads share the channel: each file adds its size to the done
  // counters when it is finished, instead of the copier's running count.
  bool m_SharedChannel = false;
};

// Copies and links the files of [first, last) (a range in hard-link key
// order), group by group. 0, or 1235 when the channel reports a cancel (the
// current item is finished, nothing after it is touched). `progress` is the
// routine handed to the content copier with the channel as its data.
// A smart or mirror copy (not a plan, not relinking) with m_CopyThreads above 1 shares the
// groups among that many threads (see parallel_group_copy.h); the results,
// the log lines and the failure list are the same as one thread's.
[[nodiscard]] ErrorCode CopyGroups(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
                                   EntryIterator last, OperationKind kind, ProgressRoutine progress = CopyProgress);

// One hard-link group [first, last): the first name is copied (or found
// unchanged), the others are linked to it. 0 or 1235.
[[nodiscard]] ErrorCode CopyGroup(FileInfoContainer& container, const OperationContext& op, GroupCopyState& state,
                                  EntryIterator first, EntryIterator last, OperationKind kind,
                                  ProgressRoutine progress = CopyProgress);

// The copy flags the tree copy hands to the content copier.
std::uint32_t FileCopyFlags(const FileInfoContainer& container, OperationKind kind);
std::uint32_t DirectoryCopyFlags(const FileInfoContainer& container);

}  // namespace tnv
