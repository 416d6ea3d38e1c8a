// What reading a link target finds at a path.
#pragma once

#include <cstdint>

namespace tnv {

// The numbers are the ones the log and the tree operations use.
enum class LinkKind : std::uint32_t {
  None = 0,          // not a link, not readable, or an unknown kind of reparse point
  Junction = 1,      // a junction to a drive path (on Linux: every junction)
  MountPoint = 2,    // a volume mount point, or a junction to a non-drive target
  SymbolicLink = 3,  // a symbolic link, to a file or a directory
};

}  // namespace tnv
