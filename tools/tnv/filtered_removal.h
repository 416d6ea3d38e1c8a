// The end of a filtered move across file systems: the source loses only what
// the copy took, never what the filters left out.
#pragma once

#include <cstdint>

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
FilteredRemoval RemoveWalkedItems(const FileInfoContainer& walked, const DeleteObserver& observer);

}  // namespace tnv::tool
