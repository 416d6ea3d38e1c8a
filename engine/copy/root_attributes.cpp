#include <string>

#include "engine/copy/copy_file_full.h"
#include "engine/copy/copy_flags.h"
#include "engine/copy/restore_times.h"
#include "engine/destination/destination_path.h"
#include "engine/destination/entry_destination.h"
#include "links/path_forms.h"
#include "platform/directory_walk.h"
#include "platform/item_protection.h"
#include "platform/links.h"

namespace tnv {
namespace {

// A root that already has its source root's attribute word, write time,
// mode and extended attributes (and owner, when the run carries security)
// is left alone: written again, it would change its change time on every
// run that has nothing to do. The access time is not asked: the run's own
// reading of a folder whose times were just set moves it (relatime), as it
// moves every folder's that the mirror leaves alone.
bool RootUnchanged(const FileInfoContainer& container, std::u16string_view source, std::u16string_view destination) {
  platform::ItemStatus from;
  platform::ItemStatus to;
  if (platform::StatusOfPath(source, true, from) != kErrSuccess ||
      platform::StatusOfPath(destination, true, to) != kErrSuccess)
    return false;
  const std::int64_t tolerance = container.m_TimeTolerance;
  if (from.m_Attributes != to.m_Attributes || platform::NameAttributes(source) != platform::NameAttributes(destination) ||
      !SameTime(from.m_LastWriteTime, from.m_LastWriteBelowUnit, to.m_LastWriteTime, to.m_LastWriteBelowUnit,
                tolerance))
    return false;
  if (!CompareMetadata(source, destination, CarriedMetadata(container.m_Options)).m_Same) return false;
  if (!container.m_Options.m_BackupMode) return true;
  // The run carries security: owner, access lists and labels must agree as
  // well (on Windows the whole security descriptor).
  std::string fromRecord;
  std::string toRecord;
  return platform::QueryProtectionRecord(source, fromRecord) == kErrSuccess &&
         platform::QueryProtectionRecord(destination, toRecord) == kErrSuccess && fromRecord == toRecord;
}

}  // namespace

ErrorCode CopyRootAttributes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                             ProgressChannel* progress, OperationKind mode) {
  if (first == last) return kErrSuccess;
  SortChildrenFirst(first, last);
  std::uint32_t flags = container.m_Options.m_BackupMode
                            ? FCOPY_DIRECTORY | FCOPY_SECURITY | FCOPY_ANY_TIME
                            : FCOPY_DIRECTORY | FCOPY_WRITE_TIME | FCOPY_ACCESS_TIME;
  if (mode == kOpMirrorCopy) flags |= FCOPY_CREATION_TIME;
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
    if (RootUnchanged(container, root.m_Path.View(), destination.Path())) continue;
    // The root's attributes are a best effort: neither the outcome nor the
    // copier's own records are kept.
    FailureList discarded;
    (void)CopyFileFull(tree, root.m_Path.View(), destination.Path(), nullptr, nullptr, &noCancel, flags,
                       container.m_Scratch, container.m_TimeTolerance, discarded);
  }
  return kErrSuccess;
}

}  // namespace tnv
