#include "engine/copy/copy_file_full.h"
#include "engine/copy/restore_times.h"
#include "engine/destination/entry_destination.h"
#include "links/path_forms.h"
#include "platform/links.h"

namespace tnv {

ErrorCode CopyRootAttributes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                             ProgressChannel* progress, OperationKind mode) {
  if (first == last) return kErrSuccess;
  SortChildrenFirst(first, last);
  std::uint32_t flags = container.m_Options.m_BackupMode
                            ? FCOPY_DIRECTORY | FCOPY_SECURITY | FCOPY_ANY_TIME
                            : FCOPY_DIRECTORY | FCOPY_WRITE_TIME;
  if (mode == kOpMirrorCopy) flags |= FCOPY_ACCESS_TIME | FCOPY_CREATION_TIME;
  flags |= KeptSecurityFlags(container.m_Options);
  const PathStyle style = container.m_Anchors.Style();
  const CancelFlag noCancel{0};
  EntryDestination destination(container.m_Anchors, kPathBufferSize);
  DestinationTree& tree = DestinationOf(container);
  for (EntryIterator it = first; it != last; ++it) {
    FileInfo& root = **it;
    if (progress != nullptr) {
      progress->m_PointsDone.fetch_add(50, std::memory_order_relaxed);
      progress->m_BytesDone.fetch_add(1, std::memory_order_relaxed);
    }
    if (destination.Build(root) != EntryDestination::Outcome::Built) continue;
    if (!tree.NameExists(destination.Path())) continue;
    if (ReportItem(progress, WithoutLongPathPrefix(root.m_Path.View(), style),
                   WithoutLongPathPrefix(destination.Path(), style)) == kErrRequestAborted) {
      return kErrRequestAborted;
    }
    // The root's attributes are a best effort: neither the outcome nor the
    // copier's own records are kept.
    FailureList discarded;
    (void)CopyFileFull(tree, root.m_Path.View(), destination.Path(), nullptr, nullptr, &noCancel, flags,
                       container.m_Scratch, container.m_TimeTolerance, discarded);
  }
  return kErrSuccess;
}

}  // namespace tnv
