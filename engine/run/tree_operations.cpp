#include "engine/run/tree_operations.h"

#include <string>

#include "engine/copy/restore_times.h"
#include "engine/copy/tree_copy.h"
#include "engine/dupes/merge_duplicates.h"
#include "engine/links/clone_files.h"
#include "engine/links/replicate_reparse_points.h"
#include "engine/mirror/mirror_delete.h"
#include "engine/plan/check_link_groups.h"
#include "engine/destination/destination_tree.h"
#include "engine/plan/prepare.h"
#include "links/link_target.h"
#include "links/path_style.h"
#include "platform/copy_item.h"
#include "platform/os_version.h"
#include "platform/test_pause.h"
#include "report/operation_log.h"
#include "report/result_recorder.h"

namespace tnv {
namespace {

bool Aborted(ErrorCode result) { return result == kErrRequestAborted; }

// The folders that the operation's changes opened to their owner get their
// modes back however it ends: at Now(), before the times and the roots'
// attributes are set (a root's mode is the source root's), or when it ends
// early.
class FolderModesRestored {
 public:
  explicit FolderModesRestored(FileInfoContainer& container) : m_Tree(DestinationOf(container)) {}
  FolderModesRestored(const FolderModesRestored&) = delete;
  FolderModesRestored& operator=(const FolderModesRestored&) = delete;
  ~FolderModesRestored() { m_Tree.RestoreFolderModes(); }
  void Now() { m_Tree.RestoreFolderModes(); }

 private:
  DestinationTree& m_Tree;
};

// The steps every operation begins with: prepare (a no-op when the driver
// has), check that the volume's file indexes can serve as identities, and,
// for the copying operations, merge duplicates on the fly.
void CommonHead(FileInfoContainer& container, const OperationContext& op, OperationKind kind, bool mayMerge) {
  // The destination tree is chosen here, once, before any thread of the
  // operation starts.
  const DestinationTree& tree = DestinationOf(container);
  (void)Prepare(container, kind, op.m_Statistics);  // -1 when the driver prepared already
  ResultRecorder record = op.Recorder();
  // Merging links the source's duplicates together, a change a plan must
  // not make.
  const bool merging = mayMerge && container.m_Options.m_MergeDuplicates && !tree.Plans();
  auto files = container.m_Entries.begin() + static_cast<std::ptrdiff_t>(container.m_LinkStart);
  auto dirs = container.m_Entries.begin() + static_cast<std::ptrdiff_t>(container.m_DirStart);
  if (CheckLinkGroups(files, dirs) != 0) {
    // The indexes repeat with different sizes: every file is copied alone,
    // and (unless merging groups them anew) the user is told that the
    // volume's hard links could not be kept.
    NumberFilesAlone(files, dirs);
    if (!merging) {
      const PathNameStatus notice = UntrustedIndexFailure((*files)->m_Path.View());
      record.Record(Outcome::UntrustedIndexes, notice.m_Path, 0, notice.m_Error);
    }
  }
  if (!merging) return;
  record.Record(Outcome::MergeMessage, u" ");
  (void)MergeDuplicates(container, container.m_LinkStart, container.m_DirStart, op.m_Failures, op.m_Statistics);
  files = container.m_Entries.begin() + static_cast<std::ptrdiff_t>(container.m_LinkStart);
  dirs = container.m_Entries.begin() + static_cast<std::ptrdiff_t>(container.m_DirStart);
  (void)GroupDigests(files, dirs);
  container.m_Prepared = false;
  (void)Prepare(container, kOpSmartCopy, op.m_Statistics);
}

// Systems before Vista (major version below 6) could not remove a directory
// that still had contents or was a link the way later ones can, so the
// moved-away source was emptied by its kind first.
void RemoveMovedSourceBeforeVista(DestinationTree& tree, std::u16string& path) {
  switch (tree.ReadLink(path, nullptr)) {
    case LinkKind::None: {
      DeleteCounters counters;
      tree.DeleteBelow(path, counters);
      break;
    }
    case LinkKind::Junction:
      (void)tree.RemoveDirectory(path);  // what could not go stays
      break;
    case LinkKind::SymbolicLink: {
      const std::uint32_t attributes = tree.NameAttributes(path);
      if (attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0)
        (void)tree.RemoveDirectory(path);  // what could not go stays
      else
        (void)tree.RemoveFile(path);
      break;
    }
    default:
      break;  // a mount point stays
  }
}

// The last step of a smart move: the directory that the first anchor names
// as its destination (the place the trees were moved away from) goes.
void RemoveMovedSource(FileInfoContainer& container) {
  if (container.m_Anchors.Empty()) return;
  DestinationTree& tree = DestinationOf(container);
  std::u16string path = container.m_Anchors[0].m_Destination;
  if (!path.empty() && path.back() == Separator(kNativePathStyle)) path.pop_back();
  if (platform::RunningOsVersion().m_MajorVersion < 6) RemoveMovedSourceBeforeVista(tree, path);
  (void)tree.SetNameAttributes(path, kAttrNormal);  // a read-only directory cannot be removed on Windows
  (void)tree.RemoveDirectory(path);                 // not looked at: what could not go stays
}

struct Ranges {
  EntryIterator m_Start, m_LinkStart, m_DirStart, m_End;
};

Ranges RangesOf(FileInfoContainer& container) {
  auto begin = container.m_Entries.begin();
  return {begin, begin + static_cast<std::ptrdiff_t>(container.m_LinkStart),
          begin + static_cast<std::ptrdiff_t>(container.m_DirStart), container.m_Entries.end()};
}

bool SkipsFiles(const FileInfoContainer& container) { return container.m_Options.m_SkipFiles; }

}  // namespace

ErrorCode SmartCopy(FileInfoContainer& container, const OperationContext& op) {
  CommonHead(container, op, kOpSmartCopy, true);
  FolderModesRestored modes(container);
  const Ranges r = RangesOf(container);
  if (Aborted(CopyDirectories(container, op, r.m_DirStart, r.m_End, kOpSmartCopy)))
    return kErrRequestAborted;
  // Directories stand, files not yet begun: where the cancellation tests stop.
  platform::TestPausePoint("copy-files", [&op] { return op.m_Channel == nullptr || op.Cancelled(); });
  if (!SkipsFiles(container) &&
      Aborted(CopyGroups(container, op, r.m_LinkStart, r.m_DirStart, kOpSmartCopy)))
    return kErrRequestAborted;
  if (Aborted(ReplicateReparsePoints(container, op, r.m_Start, r.m_LinkStart, kOpSmartCopy)))
    return kErrRequestAborted;
  {
    // The roots themselves: counted and failed nowhere, logged never; only a
    // cancel counts.
    CopyStatistics rootStatistics;
    FailureList rootFailures;
    const ErrorCode roots = CopyDirectories(container, op.With(rootStatistics, rootFailures, LogSink()),
                                            container.m_Roots.begin(), container.m_Roots.end(), kOpSmartCopy);
    if (Aborted(roots)) return kErrRequestAborted;
  }
  modes.Now();
  if (Aborted(RestoreTimes(container, r.m_Start, r.m_LinkStart, op.m_Channel, kOpSmartCopy))) return kErrRequestAborted;
  if (Aborted(RestoreTimes(container, r.m_DirStart, r.m_End, op.m_Channel, kOpSmartCopy))) return kErrRequestAborted;
  (void)CopyRootAttributes(container, container.m_Roots.begin(), container.m_Roots.end(), op.m_Channel, kOpSmartCopy);
  return 0;
}

ErrorCode SmartClone(FileInfoContainer& container, const OperationContext& op) {
  CommonHead(container, op, kOpSmartClone, true);
  FolderModesRestored modes(container);
  const Ranges r = RangesOf(container);
  if (Aborted(CopyDirectories(container, op, r.m_DirStart, r.m_End, kOpSmartCopy)))
    return kErrRequestAborted;
  if (!SkipsFiles(container) &&
      Aborted(CloneFiles(container, op, r.m_LinkStart, r.m_DirStart)))
    return kErrRequestAborted;
  if (Aborted(ReplicateReparsePoints(container, op, r.m_Start, r.m_LinkStart, kOpSmartCopy)))
    return kErrRequestAborted;
  modes.Now();
  if (Aborted(RestoreTimes(container, r.m_Start, r.m_LinkStart, op.m_Channel, kOpSmartCopy))) return kErrRequestAborted;
  if (Aborted(RestoreTimes(container, r.m_DirStart, r.m_End, op.m_Channel, kOpSmartCopy))) return kErrRequestAborted;
  (void)CopyRootAttributes(container, container.m_Roots.begin(), container.m_Roots.end(), op.m_Channel, kOpSmartCopy);
  return 0;
}

ErrorCode MirrorCopy(FileInfoContainer& container, const OperationContext& op) {
  CommonHead(container, op, kOpMirrorCopy, true);
  FolderModesRestored modes(container);
  const Ranges r = RangesOf(container);
  (void)CopyDirectories(container, op, container.m_Roots.begin(), container.m_Roots.end(), kOpMirrorCopy);
  if (Aborted(CopyDirectories(container, op, r.m_DirStart, r.m_End, kOpMirrorCopy)))
    return kErrRequestAborted;
  if (!SkipsFiles(container)) {
    const ErrorCode files =
        container.m_Options.m_LinkFiles
            ? CloneFiles(container, op, r.m_LinkStart, r.m_DirStart)
            : CopyGroups(container, op, r.m_LinkStart, r.m_DirStart, kOpMirrorCopy);
    if (Aborted(files)) return kErrRequestAborted;
  }
  if (Aborted(ReplicateReparsePoints(container, op, r.m_Start, r.m_LinkStart, kOpMirrorCopy)))
    return kErrRequestAborted;
  modes.Now();
  ResultRecorder record = op.Recorder();
  if (Aborted(RestoreTimes(container, r.m_Start, r.m_LinkStart, op.m_Channel, kOpMirrorCopy, record)))
    return kErrRequestAborted;
  if (Aborted(RestoreTimes(container, r.m_DirStart, r.m_End, op.m_Channel, kOpMirrorCopy, record)))
    return kErrRequestAborted;
  if (Aborted(CopyRootAttributes(container, container.m_Roots.begin(), container.m_Roots.end(), op.m_Channel,
                                 kOpMirrorCopy)))
    return kErrRequestAborted;
  return 0;
}

ErrorCode MirrorDelete(FileInfoContainer& container, const OperationContext& op) {
  CommonHead(container, op, kOpMirrorDelete, false);
  FolderModesRestored modes(container);
  const Ranges r = RangesOf(container);
  container.m_RemovalsWithheld = 0;
  if (container.m_RemovalLimit != kNoRemovalLimit) {
    // Over the limit nothing at all is removed: a part of the removal would
    // leave a destination that is neither the old one nor the mirror.
    std::uint64_t extra = CountExtraItems(container, r.m_Start, r.m_LinkStart) +
                          CountExtraItems(container, r.m_DirStart, r.m_End);
    if (!SkipsFiles(container)) extra += CountExtraItems(container, r.m_LinkStart, r.m_DirStart);
    if (extra > container.m_RemovalLimit) {
      container.m_RemovalsWithheld = extra;
      return 0;
    }
  }
  if (!SkipsFiles(container) &&
      Aborted(RemoveExtraItems(container, op, r.m_LinkStart, r.m_DirStart, kAttrNormal)))
    return kErrRequestAborted;
  if (Aborted(RemoveExtraItems(container, op, r.m_Start, r.m_LinkStart, kAttrReparsePoint)))
    return kErrRequestAborted;
  // Every directory before its parent, so that it is empty when its turn comes.
  SortChildrenFirst(r.m_DirStart, r.m_End);
  return Aborted(RemoveExtraItems(container, op, r.m_DirStart, r.m_End, kAttrDirectory))
             ? kErrRequestAborted
             : 0;
}

ErrorCode SmartMove(FileInfoContainer& container, const OperationContext& op) {
  CommonHead(container, op, kOpSmartMove, false);
  FolderModesRestored modes(container);
  const Ranges r = RangesOf(container);
  if (Aborted(ReplicateReparsePoints(container, op, r.m_Start, r.m_LinkStart, kOpSmartMove)))
    return kErrRequestAborted;
  if (Aborted(RestoreTimes(container, r.m_Start, r.m_LinkStart, op.m_Channel, kOpSmartMove))) return kErrRequestAborted;
  (void)RestoreTimes(container, r.m_DirStart, r.m_End, op.m_Channel, kOpSmartMove);
  RemoveMovedSource(container);
  return 0;
}

ErrorCode RunOperation(OperationKind kind, FileInfoContainer& container, CopyStatistics& statistics,
                       FailureList& failures, ProgressChannel* channel) {
  const OperationContext op = ContextOf(container, statistics, failures, channel);
  switch (kind) {
    case kOpSmartCopy: return SmartCopy(container, op);
    case kOpSmartClone: return SmartClone(container, op);
    case kOpSmartMove: return SmartMove(container, op);
    case kOpMirrorDelete: return MirrorDelete(container, op);
    case kOpMirrorCopy: return MirrorCopy(container, op);
    default: return 0;
  }
}

}  // namespace tnv
