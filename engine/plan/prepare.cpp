/*
 * Partitions a container's entries into reparse points, files and directories, sorts the files by
 * volume and file index, and stores the boundaries as offsets into m_Entries. EstimateWork takes
 * its counts from those boundaries, and it and ForEachGroup find a hard-link group by comparing
 * neighbours, so names of one file must be adjacent. The hash table behind FindByPath refers to
 * positions in m_PathIndex and has to be rebuilt when that list or a path changes, as Rebase does.
 * The tree sorts reorder only the range they are given.
 */
#include "engine/plan/prepare.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace tnv {

namespace {


// A file index identifies a file only within its volume, so the serial has to match too.
bool SameFile(const FileInfo* a, const FileInfo* b) {
  return a->m_FileIndex == b->m_FileIndex && a->m_VolumeSerial == b->m_VolumeSerial;
}

// Sorts [first, last) by the hard-link key (volume serial, file index,
// anchor). The keys are copied next to the pointers first: comparing through
// the pointers would touch a scattered entry at every step, which dominates
// the sort of a large container. Usually every file lies on one volume; then
// the serial is left out of the copies, which makes them a third smaller, and
// the anchor, needed only between names of one file, is read from the entry.
// Both forms make the same comparisons, so they give the same order.
void SortByHardLinkKey(EntryIterator first, EntryIterator last) {
  if (first == last) return;
  const std::uint32_t serial = (*first)->m_VolumeSerial;
  struct OnOneVolume {
    std::uint64_t m_Index;
    FileInfo* m_Entry;
  };
  std::vector<OnOneVolume> indexed;
  indexed.reserve(static_cast<std::size_t>(last - first));
  // Stops at the first entry of another volume; the count then falls short of the range and the
  // full key below is used.
  for (auto it = first; it != last && (*it)->m_VolumeSerial == serial; ++it)
    indexed.push_back(OnOneVolume{(*it)->m_FileIndex, *it});
  if (indexed.size() == static_cast<std::size_t>(last - first)) {
    // Two names of one file under the same anchor compare equal, and std::sort leaves their order
    // open.
    std::sort(indexed.begin(), indexed.end(), [](const OnOneVolume& a, const OnOneVolume& b) {
      if (a.m_Index != b.m_Index) return a.m_Index < b.m_Index;
      return a.m_Entry->m_AnchorIndex < b.m_Entry->m_AnchorIndex;
    });
    for (const OnOneVolume& k : indexed) *first++ = k.m_Entry;
    return;
  }
  indexed = {};

  struct Keyed {
    std::uint32_t m_Serial;
    std::int32_t m_Anchor;
    std::uint64_t m_Index;
    FileInfo* m_Entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it)
    keyed.push_back(Keyed{(*it)->m_VolumeSerial, (*it)->m_AnchorIndex, (*it)->m_FileIndex, *it});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.m_Serial != b.m_Serial) return a.m_Serial < b.m_Serial;
    if (a.m_Index != b.m_Index) return a.m_Index < b.m_Index;
    return a.m_Anchor < b.m_Anchor;
  });
  for (const Keyed& k : keyed) *first++ = k.m_Entry;
}

// Ordinal comparison of 16-bit units; a string sorts before its extensions,
// as the terminating NUL would.
int ComparePaths(std::u16string_view a, std::u16string_view b) { return a.compare(b); }

// Turns the unrolled entries of [first, last) either into links to their
// twin in the sorted files [sortedFirst, sortedLast) or into plain files.
// Gives where the ones that found no twin begin.
EntryIterator ResolveUnrolled(EntryIterator first, EntryIterator last, EntryIterator sortedFirst,
                              EntryIterator sortedLast, CopyStatistics& statistics) {
  // Only the sorted files are searched, so two unrolled entries of one file never become each
  // other's twin; without a twin among the sorted files both turn into plain files.
  for (auto it = first; it != last; ++it) {
    FileInfo* unrolled = *it;
    // Finds the first name in the twin's group, which is the one with the lowest anchor index. The
    // comparison must use the same leading keys as SortByHardLinkKey.
    auto twin = std::lower_bound(sortedFirst, sortedLast, unrolled, [](const FileInfo* a, const FileInfo* b) {
      if (a->m_VolumeSerial != b->m_VolumeSerial) return a->m_VolumeSerial < b->m_VolumeSerial;
      return a->m_FileIndex < b->m_FileIndex;
    });
    if (twin != sortedLast && SameFile(*twin, unrolled)) {
      const std::u16string_view path = (*twin)->m_Path.View();
      // The target is the twin's path below its root; the clamp keeps substr from throwing when
      // the root length exceeds the path.
      unrolled->SetTarget(path.substr(std::min<std::size_t>((*twin)->m_RootLength, path.size())));
    } else {
      unrolled->m_Attributes = kAttrNormal;
      statistics.Add(Counter::FilesTotal);
      statistics.Add(Counter::BytesTotal, unrolled->m_FileSize);
    }
  }
  // The entries with a twin still carry ATTR_UNROLLED here, which is how they are told apart.
  // Their attributes may change only after this split.
  auto noTwin = std::partition(first, last, [](const FileInfo* e) { return (e->m_Attributes & ATTR_UNROLLED) != 0; });
  for (auto it = first; it != noTwin; ++it) {
    (*it)->m_Attributes = kAttrReparsePoint;
    statistics.Add(Counter::SymlinksTotal);
  }
  return noTwin;
}

}  // namespace

int Prepare(FileInfoContainer& c, OperationKind kind, CopyStatistics& statistics, ProgressCounters* estimate) {
  // A repeated call must not resolve and count the entries again. CommonHead clears m_Prepared
  // when merging has changed the groups and a second pass is wanted.
  if (c.m_Prepared) return -1;
  c.m_Prepared = true;
  c.m_LinkStart = c.m_ForeignStart = c.m_DirStart = 0;
  auto& entries = c.m_Entries;
  if (!entries.empty()) {
    // Saves the incoming order before the partitions below shuffle the entries.
    c.m_FillOrder = entries;
    const auto begin = entries.begin();
    const auto end = entries.end();
    // Reparse points are split off before directories, so a link to a directory lands among the
    // links and not in the directory range.
    const auto a = std::partition(begin, end, [](const FileInfo* e) { return (e->m_Attributes & kAttrReparsePoint) != 0; });
    const auto dirStart =
        std::partition(a, end, [](const FileInfo* e) { return (e->m_Attributes & kAttrDirectory) == 0; });
    const auto b =
        std::partition(a, dirStart, [](const FileInfo* e) { return (e->m_Attributes & ATTR_UNROLLED) != 0; });
    // ResolveUnrolled does a binary search in this range, so the sort has to come first.
    SortByHardLinkKey(b, dirStart);
    auto linkStart = b;
    const auto d = ResolveUnrolled(a, b, b, dirStart, statistics);
    if (d != b) {
      // The unrolled entries that became plain files now join the file range; sorting again puts
      // them next to other names of the same file.
      linkStart = d;
      SortByHardLinkKey(d, dirStart);
    }
    const auto foreignStart = std::partition(
        linkStart, dirStart, [](const FileInfo* e) { return e->m_VolumeSerial != kForeignVolumeSerial; });
    std::uint64_t number = 0;
    // Files with the foreign serial get distinct numbers in place of their indexes, so SameFile
    // never groups two of them.
    for (auto it = foreignStart; it != dirStart; ++it) (*it)->m_FileIndex = number++;
    c.m_LinkStart = static_cast<std::size_t>(linkStart - begin);
    c.m_ForeignStart = static_cast<std::size_t>(foreignStart - begin);
    c.m_DirStart = static_cast<std::size_t>(dirStart - begin);
  }
  if (estimate == nullptr) return 0;
  return EstimateWork(c, kind, *estimate);
}

int EstimateWork(const FileInfoContainer& c, OperationKind kind, ProgressCounters& estimate) {
  const auto& entries = c.m_Entries;
  // Reparse points (r), files (f), directories (d) and roots (t). The first three are right only
  // once Prepare has set the boundaries.
  const std::uint64_t r = c.m_LinkStart;
  const std::uint64_t f = c.m_DirStart - c.m_LinkStart;
  const std::uint64_t d = entries.size() - c.m_DirStart;
  const std::uint64_t t = c.m_Roots.size();
  auto& points = estimate.m_Points;
  auto& bytes = estimate.m_Bytes;
  auto& items = estimate.m_Items;
  switch (kind) {
    case kOpSmartMove:
      points.store(r);
      // The 50 points, and one of the bytes, per link and directory are what RestoreTimes adds for
      // each item. With 2 links and 3 directories the points are 2 + 100 + 150 = 252, the bytes 2
      // + 5 = 7 and the items 2.
      points.fetch_add(50 * r + 50 * d);
      bytes.store(r);
      bytes.fetch_add(r + d);
      items.store(r);
      break;
    case kOpSmartClone:
      points.store(105 * d);
      // A root counts here for 50 points and 1 byte but no item: SmartClone, unlike SmartCopy,
      // does not pass the roots to CopyDirectories.
      points.fetch_add(105 * f + r + 50 * r + 50 * d + 50 * t);
      bytes.store(d);
      bytes.fetch_add(f + r + r + d + t);
      items.store(d);
      items.fetch_add(f + r);
      break;
    case kOpMirrorCopy:
    case kOpSmartCopy: {
      points.store(105 * d);
      bytes.store(d);
      items.store(d);
      // When files are linked instead of copied, their sizes do not matter and each name costs the
      // same.
      if (c.m_Options.m_LinkFiles) {
        points.fetch_add(105 * f);
        bytes.fetch_add(f);
        items.fetch_add(f);
      } else {
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(c.m_LinkStart);
        const auto last = entries.begin() + static_cast<std::ptrdiff_t>(c.m_DirStart);
        for (auto g = first; g != last;) {
          auto next = g + 1;
          while (next != last && SameFile(*next, *g)) ++next;
          const std::uint64_t links = static_cast<std::uint64_t>(next - g);
          const std::uint64_t size = (*g)->m_FileSize;
          // A group's content is counted once and each further name as a link. Three names of a
          // 1000-byte file give 1000 + 210 = 1210 points, 1002 bytes and 3 items.
          points.fetch_add(size + 105 * (links - 1));
          bytes.fetch_add(size + (links - 1));
          items.fetch_add(links);
          g = next;
        }
      }
      // Roots appear twice, as directories and again at 50 points: one root adds 155 points, 2
      // bytes and 1 item.
      points.fetch_add(r + 105 * t + 50 * r + 50 * d + 50 * t);
      bytes.fetch_add(r + t + r + d + t);
      items.fetch_add(r + t);
      break;
    }
    case kOpMirrorDelete: {
      points.store(105 * f);
      points.fetch_add(r + 105 * d);
      for (std::size_t i = c.m_LinkStart; i < c.m_DirStart; ++i) bytes.fetch_add(entries[i]->m_FileSize);
      bytes.fetch_add(1);
      bytes.fetch_add(1);
      items.store(f);
      items.fetch_add(r + d);
      break;
    }
    default:
      break;
  }
  return 1;
}

// Only kErrRequestAborted ends the loop; any other error from the handler is dropped and the next
// group follows. The handler must not add or remove elements of the underlying vector, as the
// iterators stay in use between calls.
ErrorCode ForEachGroup(EntryIterator first, EntryIterator last,
                       const std::function<ErrorCode(EntryIterator, EntryIterator)>& handler) {
  if (first == last) return kErrSuccess;
  auto start = first;
  for (auto next = first + 1; next != last; ++next) {
    if (!SameFile(*next, *start)) {
      if (handler(start, next) == kErrRequestAborted) return kErrRequestAborted;
      start = next;
    }
  }
  // No following entry closes the last group, so it is handed over after the loop.
  return handler(start, last) == kErrRequestAborted ? kErrRequestAborted : kErrSuccess;
}

namespace {

// The path index's hash table: a slot holds the upper 32 bits of a path's
// hash and its position in m_PathIndex plus one (0: empty). Linear probing
// in a table at most half full.
std::uint64_t PathHash(std::u16string_view path) { return std::hash<std::u16string_view>{}(path); }

}  // namespace

FileInfo* FindByPath(const FileInfoContainer& c, std::u16string_view path) {
  const auto& slots = c.m_PathSlots;
  // An empty table would make the mask wrap around to all ones and the first probe read out of
  // bounds.
  if (slots.empty()) return nullptr;
  const std::uint64_t hash = PathHash(path);
  const std::uint64_t tag = hash >> 32;
  const std::size_t mask = slots.size() - 1;
  // The low hash bits pick the starting slot and the mask wraps the probe at the end. The loop
  // ends because a table at most half full always has an empty slot.
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots[at];
    if (slot == 0) return nullptr;
    // A differing tag rules the entry out without touching its path; an equal tag still needs the
    // full comparison.
    if ((slot >> 32) != tag) continue;
    const PathIndexEntry& entry = c.m_PathIndex[static_cast<std::uint32_t>(slot) - 1];
    if (entry.m_Entry->m_Path.View() == path) return entry.m_Entry;
  }
}

void BuildPathIndex(FileInfoContainer& c) {
  auto& slots = c.m_PathSlots;
  slots.clear();
  const std::size_t count = c.m_PathIndex.size();
  // A position plus one must fit the lower 32 bits of a slot. With no entries, or too many, the
  // table stays empty and FindByPath gives null for every path.
  if (count == 0 || count >= 0xFFFFFFFFu) {
    slots.shrink_to_fit();
    return;
  }
  // The size must be a power of two for the mask to work: 5 paths give 10, rounded up to 16 slots,
  // while 4 paths give exactly 8.
  slots.assign(std::bit_ceil(2 * count), 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t hash = PathHash(c.m_PathIndex[i].m_Entry->m_Path.View());
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    // Among equal paths the first in fill order is found first.
    slots[at] = ((hash >> 32) << 32) | (i + 1);
  }
}

void Rebase(FileInfoContainer& c, std::u16string_view newRoot, const std::vector<AnchorPath>& anchors) {
  // The index holds pointers to the path texts, which are about to be replaced, so it is emptied
  // first and refilled in m_Entries order.
  c.m_PathIndex.clear();
  for (FileInfo* entry : c.m_Entries) {
    const std::u16string_view path = entry->m_Path.View();
    const std::size_t r = std::min<std::size_t>(entry->m_RootLength, path.size());
    // The new path is put together in a string of its own because `path` still views the text that
    // Assign replaces. With root length 4 and new root "/new/x", "/old/a" becomes "/new/x/a" and
    // the root length 6.
    std::u16string rebased(newRoot);
    rebased.append(path.substr(r));
    entry->m_Path.Assign(rebased);
    entry->m_RootLength = static_cast<std::uint32_t>(newRoot.size());
    c.m_PathIndex.push_back({entry->m_Path.CStr(), entry});
  }
  BuildPathIndex(c);
  c.m_Anchors.m_Paths = anchors;
}

// Expects equal digests to be adjacent, since only neighbours are compared. Digests A A B C C C
// give the A entries index 16 and link count 2, and the C entries 17 and 3; B keeps its index and
// link count.
int GroupDigests(EntryIterator first, EntryIterator last) {
  std::uint64_t number = 16;
  auto digestEqual = [](const FileInfo* a, const FileInfo* b) {
    return a->Digest() == b->Digest();
  };
  for (auto run = first; run != last;) {
    auto next = run + 1;
    while (next != last && digestEqual(*next, *run)) ++next;
    const auto length = static_cast<std::uint32_t>(next - run);
    if (length >= 2) {
      for (auto it = run; it != next; ++it) {
        (*it)->m_FileIndex = number;
        (*it)->SetLinkCount(length);
      }
      ++number;
    }
    run = next;
  }
  return 0;
}

// A directory's path is a prefix of the paths below it and so sorts before them, though a sibling
// such as "a-b" may fall between "a" and "a/c".
void SortParentsFirst(EntryIterator first, EntryIterator last) {
  std::sort(first, last, [](const FileInfo* a, const FileInfo* b) {
    if (a->m_AnchorIndex != b->m_AnchorIndex) return a->m_AnchorIndex < b->m_AnchorIndex;
    return ComparePaths(a->m_Path.View(), b->m_Path.View()) < 0;
  });
}

// The descending path order puts everything below a directory ahead of it, which MirrorDelete
// needs to find each directory emptied before its turn.
void SortChildrenFirst(EntryIterator first, EntryIterator last) {
  std::sort(first, last, [](const FileInfo* a, const FileInfo* b) {
    if (a->m_AnchorIndex != b->m_AnchorIndex) return a->m_AnchorIndex < b->m_AnchorIndex;
    return ComparePaths(a->m_Path.View(), b->m_Path.View()) > 0;
  });
}

// Ignores the anchors, so entries of different anchors may interleave.
void SortByPath(EntryIterator first, EntryIterator last) {
  std::sort(first, last, [](const FileInfo* a, const FileInfo* b) { return ComparePaths(a->m_Path.View(), b->m_Path.View()) < 0; });
}

}  // namespace tnv
