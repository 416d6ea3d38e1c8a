#include "engine/copy/restore_times.h"

#include "engine/copy/copy_flags.h"
#include "engine/copy/metadata_in_place.h"
#include "engine/destination/destination_path.h"
#include "engine/destination/entry_destination.h"
#include "engine/destination/destination_tree.h"
#include "engine/model/operation_context.h"
#include "links/path_forms.h"
#include "platform/directory_walk.h"
#include "platform/item_times.h"

namespace tnv {
namespace {

// What each item adds to the progress counters: points, bytes, items.
constexpr std::uint64_t kRestorePoints = 50;
constexpr std::uint64_t kRestoreBytes = 1;

void Advance(ProgressChannel* progress) {
  if (progress == nullptr) return;
  progress->m_PointsDone.fetch_add(kRestorePoints, std::memory_order_relaxed);
  progress->m_BytesDone.fetch_add(kRestoreBytes, std::memory_order_relaxed);
}

// Whether the item at `destination` (not followed) has the entry's write
// time already: a folder the destination container does not hold (a
// mirror's root) needs no rewrite that would only move its change time. Its
// access time is left out, as IsUnchanged leaves it out of every folder's.
bool HasTimes(const FileInfo& entry, std::u16string_view destination, std::int64_t tolerance) {
  platform::ItemStatus status;
  if (platform::StatusOfPath(destination, false, status) != kErrSuccess) return false;
  const FileInfo::BelowUnit below = entry.TimesBelowUnit();
  return SameTime(entry.m_LastWriteTime, below.m_LastWrite, status.m_LastWriteTime, status.m_LastWriteBelowUnit,
                  tolerance);
}

// Whether the run removed or replaced a name in the destination folder at
// `path`, in the mirror's removal pass (through the destination container's
// tree) or in its copy (through this container's): the folder's own time
// moved then, whatever the destination's walk found.
bool NamesChanged(const FileInfoContainer& container, const DestinationTree& tree, std::u16string_view path) {
  if (tree.NamesChangedIn(path)) return true;
  const FileInfoContainer* const destination = container.m_Reference;
  return destination != nullptr && destination->m_Tree != nullptr && destination->m_Tree->NamesChangedIn(path);
}

// A folder's permission bits and ACLs follow its source on every run,
// whatever its time says; best effort, as the times are. What it changed of
// a folder the destination held already is recorded (a change without a log
// line, which -v shows); a folder this run made is listed as made, and a
// plan, which made none, would compare against what stands in its place.
void CarryFolderMetadata(FileInfoContainer& container, DestinationTree& tree, std::u16string_view source,
                         std::u16string_view destination, std::u16string_view shown, ResultRecorder& record) {
  const FileInfo* const held = ReferenceAt(container, destination);
  const bool made = held == nullptr || (held->m_Attributes & kAttrDirectory) == 0 ||
                    (held->m_Attributes & kAttrReparsePoint) != 0;
  // A folder's permission bits, owner and group, extended attributes and
  // ACLs follow its source on every run, as far as the run carries them (as
  // a file's do), whatever its time says; best effort, as the times are. The
  // one comparison asks both sides for all of them at once, and a folder
  // that has them all is not written.
  const JobOptions& options = container.m_Options;
  const MetadataComparison metadata = CompareMetadata(source, destination, CarriedMetadata(options));
  if (metadata.m_Same) return;
  const bool more = metadata.m_OwnerDiffers || metadata.m_AttributesDiffer || metadata.m_AccessListsDiffer;
  const ErrorCode error =
      more ? CarryMetadataInPlace(tree, source, destination, metadata, container.m_Scratch,
                                  options.m_BackupMode ? OwnerCarry::WholeSecurity : OwnerCarry::OwnerAndGroup)
           : tree.SetPermissionBits(destination, metadata.WantedMode());
  if (error == kErrSuccess && !made && (metadata.m_ModeDiffers || more))
    record.Record(Outcome::FolderMetadataSet, shown);
}

}  // namespace

ErrorCode RestoreTimes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                       ProgressChannel* progress, OperationKind mode) {
  // Nothing of what this form changes is recorded.
  CopyStatistics statistics;
  FailureList failures;
  const LogSink nowhere;
  ResultRecorder record(statistics, failures, nowhere);
  return RestoreTimes(container, first, last, progress, mode, record);
}

ErrorCode RestoreTimes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                       ProgressChannel* progress, OperationKind mode, ResultRecorder& record) {
  if (first == last) return kErrSuccess;
  SortChildrenFirst(first, last);
  const PathStyle style = container.m_Anchors.Style();
  EntryDestination destination(container.m_Anchors, kPathBufferSize);
  DestinationTree& tree = DestinationOf(container);
  for (EntryIterator it = first; it != last; ++it) {
    FileInfo& entry = **it;
    const bool built = destination.Build(entry) == EntryDestination::Outcome::Built;
    Advance(progress);
    const std::u16string_view shownDestination = built ? destination.Path() : std::u16string_view();
    if (ReportItem(progress, WithoutLongPathPrefix(entry.m_Path.View(), style),
                   WithoutLongPathPrefix(shownDestination, style)) == kErrRequestAborted) {
      return kErrRequestAborted;
    }
    const bool inPlace = mode == kOpSmartMove;
    if (!inPlace && !built) continue;  // no destination to give the times to
    const bool link = (entry.m_Attributes & kAttrReparsePoint) != 0;
    const bool folder = !link && (entry.m_Attributes & kAttrDirectory) != 0;
    // A copy over an earlier copy finds its folders as they were, as a
    // mirror does: both give them their source's metadata.
    if ((mode == kOpMirrorCopy || mode == kOpSmartCopy) && folder)
      CarryFolderMetadata(container, tree, entry.m_Path.View(), destination.Path(), shownDestination, record);
    // Unchanged directories and links of a mirror are not opened at all; a
    // link is looked at once, since it may have been re-made for its target,
    // and a folder is opened after all when the run removed or replaced a
    // name in it.
    if (mode == kOpMirrorCopy && !(folder && NamesChanged(container, tree, destination.Path())) &&
        IsUnchanged(entry, ReferenceAt(container, destination.Path()), container.m_TimeTolerance) &&
        (!link || KeepsWriteTime(entry, destination.Path(), container.m_TimeTolerance))) {
      continue;
    }
    // A copy over an earlier copy finds most folders and links with their
    // times already: rewriting them would only move their change times.
    if ((mode == kOpMirrorCopy || mode == kOpSmartCopy) && (folder || (link && mode == kOpSmartCopy)) &&
        HasTimes(entry, destination.Path(), container.m_TimeTolerance))
      continue;
    const FileInfo::BelowUnit below = entry.TimesBelowUnit();
    const platform::ItemTimes times{entry.m_CreationTime, entry.m_LastAccessTime, entry.m_LastWriteTime,
                                    below.m_LastAccess, below.m_LastWrite};
    // Times are a best effort: an item that cannot be changed keeps its own.
    (void)tree.SetTimes(inPlace ? entry.m_Path.View() : destination.Path(), times, entry.m_Attributes,
                        (entry.m_Attributes & kAttrReparsePoint) != 0);
  }
  return kErrSuccess;
}

}  // namespace tnv
