// The sets of files of equal content, read off a container range that
// duplicate merging has worked on.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/file_info.h"
#include "engine/plan/prepare.h"

namespace tnv::tool {

// One file of a set: all its names in the trees (sorted), and its volume.
struct DupeFile {
  std::vector<std::u16string> m_Names;
  std::uint32_t m_VolumeSerial = 0;
  std::uint64_t m_FileIndex = 0;  // its identity as the walk saw it
};

struct DupeSet {
  std::uint64_t m_Size = 0;       // of each file
  std::vector<DupeFile> m_Files;  // two or more, by first name
  // Bytes that hard links would save: on each volume that has hard links,
  // all but one of the set's files there.
  std::uint64_t m_Saving = 0;
};

// The volume serial each file had before the merge overwrote it with its
// digest.
using VolumeOfEntry = std::unordered_map<const FileInfo*, std::uint32_t>;

// The sets of [first, last), a range that MergeDuplicates has sorted by size
// and digest: runs of equal digest with two or more files (names of one file
// count once). Largest saving first, then larger files, then by first name.
std::vector<DupeSet> CollectDupeSets(EntryIterator first, EntryIterator last, const VolumeOfEntry& volumes);

}  // namespace tnv::tool
