// `tnv dupes --link`: the sets found merged into hard-link groups in place,
// and the report of what was merged, what was kept apart and why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dupes/inode_sharing.h"
#include "tools/tnv/dupe_sets.h"

namespace tnv::tool {

struct LinkTotals {
  std::uint64_t m_SetsMerged = 0;   // sets of which at least one name was linked
  std::uint64_t m_NamesLinked = 0;  // names made a further name of their set's first file
  std::uint64_t m_BytesSaved = 0;   // files whose every name was linked, times their size
  std::uint64_t m_Failed = 0;       // names that could not be linked (told on standard error)
  std::uint64_t m_NotMerged = 0;    // files of equal content kept apart
};

// Links, in each set and on each volume, every name of every other file to
// the set's first file there (`dryRun`: only tells what it would link), prints
// the lines or JSON objects of the links, the files kept apart and the
// summary, and gives the totals. `roots` are the walked trees, the places the
// changes are made from.
LinkTotals LinkDupeSets(const std::vector<DupeSet>& sets, const std::vector<KeptApart>& keptApart,
                        const std::vector<std::u16string>& roots, bool dryRun, bool json);

// "1.5 MiB": a byte count for people (binary units, one decimal).
std::string HumanBytes(std::uint64_t bytes);

}  // namespace tnv::tool
