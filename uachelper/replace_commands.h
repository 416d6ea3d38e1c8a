// Handlers of the commands that replace an existing link at path 1 (path 2
// for o). Each gives its outcome, which replaces the result code; the user's
// backup mode decides whether the old link is first moved aside.
#pragma once

#include "uachelper/command.h"

namespace tnv {

// G: the symbolic link path 1 now leads to path 2, a file link, target as given.
ErrorCode CommandReplaceFileSymlink(CommandCall& call);
// E: as G, a directory link.
ErrorCode CommandReplaceDirectorySymlink(CommandCall& call);
// g: as G, the target stored relative to the link's directory.
ErrorCode CommandReplaceRelativeFileSymlink(CommandCall& call);
// e: as g, a directory link.
ErrorCode CommandReplaceRelativeDirectorySymlink(CommandCall& call);
// l: the junction path 1 now leads to path 2.
ErrorCode CommandReplaceJunction(CommandCall& call);
// o: the volume that path 1 names is mounted at the mount point path 2
// instead of the one there.
ErrorCode CommandReplaceMountPoint(CommandCall& call);

}  // namespace tnv
