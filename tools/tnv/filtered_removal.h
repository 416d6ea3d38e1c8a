// The end of a filtered move across file systems: the source loses only what
// the copy took, never what the filters left out.
#pragma once

#include <cstdint>

#include <string_view>

#include "engine/destination/destination_tree.h"
#include "engine/model/file_info_container.h"
#include "links/delete_file.h"

namespace tnv::tool {

struct FilteredRemoval {
  std::uint64_t m_Failed = 0;  // items that could not be removed (each told to the observer)
};

// Removes the entries of `walked`, a walk of the moved source made with the
// run's filter that did not descend through links or mount points: files and
// links as themselves, folders after their content, and a folder only when
// it is empty (one that still holds a left-out item stays, and is no failure).
// Every name below `root` goes through `tree` (a disk tree of that root), so
// that a folder swapped for a link since the walk is never followed; the
// root itself, the place the user named, by its path.
FilteredRemoval RemoveWalkedItems(const FileInfoContainer& walked, std::u16string_view root, DestinationTree& tree,
                                  const DeleteObserver& observer);

}  // namespace tnv::tool
