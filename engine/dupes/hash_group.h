// Comparing the contents of one group of files of equal size, pass by pass:
// the first byte, the first 16 bytes, the MD5 digest of the first granule,
// then MD5 digests chained over pieces that double in size. A file leaves
// the group as soon as no other file has its digest so far.
#pragma once

#include <cstdint>

#include "engine/model/file_info_container.h"
#include "engine/model/shared_failure_list.h"
#include "engine/plan/prepare.h"
#include "platform/mapped_view.h"

namespace tnv {

// Duplicate merging's state bits of an entry (m_DupeState).
inline constexpr std::uint32_t DUPE_ERROR = 0x1;           // could not be opened, mapped or read
inline constexpr std::uint32_t DUPE_UNIQUE = 0x2;          // no other candidate has its content
inline constexpr std::uint32_t DUPE_REPRESENTATIVE = 0x4;  // stands for its hard-link group

// The range of a file that pass `pass` (3 or more) hashes: pieces of one
// granule, two, four, ... from the second granule on, then pieces of the
// map limit (rounded down to whole granules), each starting where the one
// before ended.
struct HashPiece {
  std::uint64_t m_Offset = 0;
  std::uint64_t m_Length = 0;
};
HashPiece PieceOfPass(const FileInfoContainer& container, int pass);

// One pass over the entries of [first, last) that are still in play (pass 0
// opens their views; later passes skip an entry without one). An entry that
// cannot be opened, mapped or read gets DUPE_ERROR and loses its view.
// 1 when the pass compared whole files (it was their last), otherwise 0.
// With a batch, the views are mapped into it: a pass that needs new views
// first gives back all views of the batch at once, and the views of files
// that leave stay mapped (unused) until then.
[[nodiscard]] int HashPass(const FileInfoContainer& container, EntryIterator first, EntryIterator last, int pass,
                           SharedFailureList& failures, platform::ViewBatch* batch = nullptr);

// Compares the files of [first, last), all of one size, pass by pass until
// their whole contents are compared. Afterwards the entries still without
// DUPE_ERROR and DUPE_UNIQUE come first, sorted by digest, and those with
// equal digests have equal contents; the others have one of the two bits.
// Every view is released; with `views`, a batch that the caller keeps for
// the groups it compares one after another, the views go into it, and the
// batch gives them back only when it holds much (it gives back the rest
// when it is destroyed). Result 0.
int HashGroup(const FileInfoContainer& container, EntryIterator first, EntryIterator last,
              SharedFailureList& failures, platform::ViewBatch* views = nullptr);

// Digest order: the 16 bytes compared as unsigned bytes.
bool DigestLess(const FileInfo* a, const FileInfo* b);
bool DigestEqual(const FileInfo* a, const FileInfo* b);
// Equal content alone never lets two files become one: MayShareOneInode
// (inode_sharing.h) decides that for the files this test finds equal.

}  // namespace tnv
