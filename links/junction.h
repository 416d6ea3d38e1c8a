// Junctions (directory links to another directory) and volume mount points.
#pragma once

#include <string_view>

#include "links/link_place.h"
#include "platform/error_codes.h"

namespace tnv {

// Makes `junction` a junction to the directory `target` (stored as its full
// path). Gives 183 when `junction` already is a junction whose target reads
// exactly as `target` is spelled (a trailing separator or a relative spelling
// counts as different, and the junction is written again); otherwise an
// existing junction is re-pointed and an existing empty directory becomes the
// junction. A directory that is not empty gives 145 and stays as it was.
[[nodiscard]] ErrorCode CreateJunction(std::u16string_view junction, std::u16string_view target);
// The same, made at `place` (see link_place.h).
[[nodiscard]] ErrorCode CreateJunction(LinkPlace& place, std::u16string_view junction, std::u16string_view target);

// Mounts the volume that `volumePath` lies on at the existing empty
// `directory`. The directory path, with a separator added when it lacks one,
// must fit 260 characters (206 otherwise).
[[nodiscard]] ErrorCode CreateMountPoint(std::u16string_view volumePath, std::u16string_view directory);
[[nodiscard]] ErrorCode CreateMountPoint(LinkPlace& place, std::u16string_view volumePath,
                                         std::u16string_view directory);
// Mounts the tree `volumeName` names (as ReadLinkTarget gives it for a mount
// point) at the existing empty `directory`, as it is: a name that binds one
// folder of a file system is never widened to the file system's root.
[[nodiscard]] ErrorCode MountVolumeName(LinkPlace& place, std::u16string_view volumeName,
                                        std::u16string_view directory);

// Removes the volume mount point at `directory`; the directory stays. 4390
// when `directory` is not a mount point.
[[nodiscard]] ErrorCode DeleteMountPoint(std::u16string_view directory);

// Unmounts the mount point at `directory` and removes the directory: the
// unmount's error when it failed, else the removal's.
[[nodiscard]] ErrorCode RemoveMountPoint(std::u16string_view directory);

}  // namespace tnv
