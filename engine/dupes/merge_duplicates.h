// Duplicate merging on the fly: before a copy, the files of a container
// whose contents are equal get one common digest, so that grouping by digest
// (GroupDigests) makes them look like the names of one hard-linked file,
// and the copy copies one of them and links the others to it. The sources
// are never changed.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/dupes/hash_group.h"
#include "engine/dupes/inode_sharing.h"
#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"

namespace tnv {

// MergeDuplicates' result when it has no files to work on.
inline constexpr int kMergeNothingToDo = -6;

// What a merge tells beyond its result (for tests and tools).
struct MergeReport {
  std::size_t m_PeakThreads = 0;  // hashing threads held at once, at most
  // Files of equal content that owner, group, mode, ACLs or extended
  // attributes keep apart.
  std::vector<KeptApart> m_KeptApart;
};

// Works on the files [linkStart, dirStart) of the container (their
// m_DupeState starts from 0): gives every file a 16-byte digest so that,
// afterwards, files of equal content that may share one inode (equal owner,
// group, permission bits, access lists and extended attributes) and all
// names of one hard-linked file are adjacent with equal digests, and the range is sorted by size and, within
// one size, by digest. Every other file, also one that could not be read,
// has a digest no other file has. The range keeps all its files.
// kMergeNothingToDo when the range is empty, otherwise 0. Groups of equal
// size are compared on up to HashingThreadLimit(m_ProcessorCount) threads.
// Failures to open or map a file are appended to `failures` (kinds 26, 27).
int MergeDuplicates(FileInfoContainer& container, std::size_t& linkStart, std::size_t& dirStart,
                    FailureList& failures, CopyStatistics& statistics, MergeReport* report = nullptr);

// On [first, last), a run of entries of one size: copies each hard-link
// representative's digest into the other names of its file, then sorts the
// run by digest.
void ShareDigests(EntryIterator first, EntryIterator last);

}  // namespace tnv
