// Whether a volume's file indexes can serve as identities: all names of one
// file have one size. A network share that gives every file the same index,
// or a file system that reuses indexes, breaks that, and then no hard links
// must be made from the indexes. Shared by the operation workers and by
// duplicate merging, which both fall back to copying every file alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/plan/prepare.h"
#include "report/path_name_status.h"

namespace tnv {

// The result of CheckLinkGroups when a run of equal file indexes holds
// entries of different sizes.
inline constexpr int kLinkGroupMismatch = -9;

// Over [first, last), sorted so that the names of one file are adjacent:
// writes into the first entry of every run of two or more equal m_FileIndex
// the run's length (m_GroupSize) and checks that the run's entries all have
// its first entry's size. 0 when they do; kLinkGroupMismatch at the first
// run that does not (later runs keep the m_GroupSize they had). A single
// file keeps its m_GroupSize.
[[nodiscard]] int CheckLinkGroups(EntryIterator first, EntryIterator last);

// Makes every file of [first, last) a group of its own: the n-th (from 1)
// gets m_FileIndex n and link count 1.
void NumberFilesAlone(EntryIterator first, EntryIterator last);

// The record that tells that the hard links of a volume could not be kept:
// kind 2 ("*h"), error 1413, and the root of `path` (without the long-path
// prefix, as PathStripToRootW leaves it).
[[nodiscard]] PathNameStatus UntrustedIndexFailure(std::u16string_view path);

}  // namespace tnv
