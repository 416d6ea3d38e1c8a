/*
 * Cuts a sorted range into runs of equal size and digest and makes a set of each run that holds
 * two or more separate files. Within a run, entries are regrouped by file index, so that several
 * names of one file become one DupeFile. Volume serials come from the caller's map, since the
 * entries no longer hold them after the merge. The saving is worked out last, as it needs the
 * finished files.
 */
#include "tools/tnv/dupe_sets.h"

#include <algorithm>
#include <map>

#include "engine/dupes/hash_group.h"

namespace tnv::tool {
namespace {

// Files whose volume has no hard links (identities Prepare had to number).
constexpr std::uint32_t kNoLinksVolume = kForeignVolumeSerial;

std::uint64_t SavingOf(const DupeSet& set) {
  std::map<std::uint32_t, std::uint64_t> perVolume;
  for (const DupeFile& file : set.m_Files) ++perVolume[file.m_VolumeSerial];
  std::uint64_t saving = 0;
  // Three files of 100 bytes on one volume and one on another save 200 + 0 bytes. A counted volume
  // has at least one file, so files - 1 cannot wrap.
  for (const auto& [serial, files] : perVolume)
    if (serial != kNoLinksVolume) saving += (files - 1) * set.m_Size;
  return saving;
}

// The files of one run of equal digests: names of one file share an index
// (an entry without an index is a file of its own).
DupeSet SetOfRun(EntryIterator first, EntryIterator last, const VolumeOfEntry& volumes) {
  // The pointers are sorted in a copy, so the container keeps its order for the caller's
  // iterators.
  std::vector<const FileInfo*> run(first, last);
  std::stable_sort(run.begin(), run.end(),
                   [](const FileInfo* a, const FileInfo* b) { return a->m_FileIndex < b->m_FileIndex; });
  DupeSet set;
  set.m_Size = (*first)->m_FileSize;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const bool sameFile = i > 0 && run[i]->m_FileIndex != 0 && run[i]->m_FileIndex == run[i - 1]->m_FileIndex;
    if (!sameFile) {
      set.m_Files.emplace_back();
      const auto volume = volumes.find(run[i]);
      set.m_Files.back().m_VolumeSerial = volume != volumes.end() ? volume->second : kNoLinksVolume;
      set.m_Files.back().m_FileIndex = run[i]->m_FileIndex;
    }
    set.m_Files.back().m_Names.emplace_back(run[i]->m_Path.View());
  }
  for (DupeFile& file : set.m_Files) {
    std::sort(file.m_Names.begin(), file.m_Names.end());
    file.m_Names.erase(std::unique(file.m_Names.begin(), file.m_Names.end()), file.m_Names.end());
  }
  // Each file has at least one name and its names are sorted by now, so front() is its smallest.
  std::sort(set.m_Files.begin(), set.m_Files.end(),
            [](const DupeFile& a, const DupeFile& b) { return a.m_Names.front() < b.m_Names.front(); });
  set.m_Saving = SavingOf(set);
  return set;
}

}  // namespace

std::vector<DupeSet> CollectDupeSets(EntryIterator first, EntryIterator last, const VolumeOfEntry& volumes) {
  std::vector<DupeSet> sets;
  for (auto run = first; run != last;) {
    auto next = run + 1;
    while (next != last && (*next)->m_FileSize == (*run)->m_FileSize && DigestEqual(*next, *run)) ++next;
    const bool readable = ((*run)->m_DupeState & DUPE_ERROR) == 0;
    // Two entries may still be two names of one file, so the files are counted again after
    // grouping. Empty files have no bytes to save and are left out.
    if (next - run >= 2 && readable && (*run)->m_FileSize > 0) {
      DupeSet set = SetOfRun(run, next, volumes);
      if (set.m_Files.size() >= 2) sets.push_back(std::move(set));
    }
    run = next;
  }
  std::sort(sets.begin(), sets.end(), [](const DupeSet& a, const DupeSet& b) {
    if (a.m_Saving != b.m_Saving) return a.m_Saving > b.m_Saving;
    if (a.m_Size != b.m_Size) return a.m_Size > b.m_Size;
    return a.m_Files.front().m_Names.front() < b.m_Files.front().m_Names.front();
  });
  return sets;
}

}  // namespace tnv::tool
