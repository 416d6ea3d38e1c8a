// Handlers of the single-item link commands of the argument file. Each gives
// its outcome, which replaces the result code.
#pragma once

#include "uachelper/command.h"

namespace tnv {

// D: a directory symbolic link at path 1 to path 2, target as given.
[[nodiscard]] ErrorCode CommandCreateDirectorySymlink(CommandCall& call);
// F: a file symbolic link at path 1 to path 2, target as given.
[[nodiscard]] ErrorCode CommandCreateFileSymlink(CommandCall& call);
// d: both paths made full, then a directory symbolic link whose target is
// stored relative to the link's directory.
[[nodiscard]] ErrorCode CommandCreateRelativeDirectorySymlink(CommandCall& call);
// f: as d, for a file symbolic link.
[[nodiscard]] ErrorCode CommandCreateRelativeFileSymlink(CommandCall& call);
// h: path 2 becomes a hard link to the existing file path 1.
[[nodiscard]] ErrorCode CommandCreateHardlink(CommandCall& call);
// j: path 1 becomes a junction to the directory path 2.
[[nodiscard]] ErrorCode CommandCreateJunction(CommandCall& call);
// m: the volume that path 1 lies on is mounted at the directory path 2.
[[nodiscard]] ErrorCode CommandCreateMountPoint(CommandCall& call);
// n: the mount point path 1 is removed, then the directory itself; the
// unmount's error if it failed, else the removal's.
[[nodiscard]] ErrorCode CommandDeleteMountPoint(CommandCall& call);

}  // namespace tnv
