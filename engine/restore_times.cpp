#include "engine/restore_times.h"

#include "engine/entry_destination.h"
#include "links/path_forms.h"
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

// A mirror leaves an item alone that the destination already holds with the
// same attribute word and the same last-write time (a plain file also with
// the same size).
bool HeldUnchanged(const FileInfo& entry, const FileInfo& held, std::int64_t tolerance) {
  if (held.m_Attributes != entry.m_Attributes) return false;
  const std::uint64_t a = entry.m_LastWriteTime;
  const std::uint64_t b = held.m_LastWriteTime;
  const bool sameTime = (a > b ? a - b : b - a) <= static_cast<std::uint64_t>(tolerance < 0 ? 0 : tolerance);
  switch (entry.m_Attributes & (kAttrDirectory | kAttrNormal | kAttrReparsePoint)) {
    case kAttrDirectory:
    case kAttrReparsePoint:
    case kAttrReparsePoint | kAttrDirectory:
      return sameTime;
    case kAttrNormal:
      return sameTime && held.m_FileSize == entry.m_FileSize;
    default:
      return true;
  }
}

}  // namespace

ErrorCode RestoreTimes(FileInfoContainer& container, EntryIterator first, EntryIterator last,
                       ProgressChannel* progress, std::uint32_t mode) {
  if (first == last) return kErrSuccess;
  SortChildrenFirst(first, last);
  const PathStyle style = container.m_Anchors.Style();
  EntryDestination destination(container.m_Anchors, kPathBufferSize);
  for (EntryIterator it = first; it != last; ++it) {
    FileInfo& entry = **it;
    const bool built = destination.Build(entry) == EntryDestination::Outcome::Built;
    Advance(progress);
    const std::u16string_view shownDestination = built ? destination.Path() : std::u16string_view();
    if (ReportItem(progress, WithoutLongPathPrefix(entry.m_Path.View(), style),
                   WithoutLongPathPrefix(shownDestination, style)) == kErrRequestAborted) {
      return kErrRequestAborted;
    }
    const bool inPlace = (mode & kOpSmartMove) != 0;
    if (!inPlace && !built) continue;  // no destination to give the times to
    if ((mode & kOpMirrorCopy) != 0 && container.m_Reference != nullptr) {
      // Unchanged directories and links of a mirror are not opened at all.
      const FileInfo* reference = FindByPath(*container.m_Reference, destination.Path());
      if (reference != nullptr && HeldUnchanged(entry, *reference, container.m_TimeTolerance)) {
        continue;
      }
    }
    const platform::ItemTimes times{entry.m_CreationTime, entry.m_LastAccessTime, entry.m_LastWriteTime};
    // Times are a best effort: an item that cannot be changed keeps its own.
    (void)platform::SetItemTimes(inPlace ? entry.m_Path.View() : destination.Path(), times, entry.m_Attributes,
                                 (entry.m_Attributes & kAttrReparsePoint) != 0);
  }
  return kErrSuccess;
}

}  // namespace tnv
