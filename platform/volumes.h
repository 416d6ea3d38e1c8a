// Volumes and volume mount points.
//
// On Linux a volume is a mounted file system. Its name is the path at which
// its root directory is reached (the mount of the file system's root where
// there is one), a form that `mount --bind` and the helper's command m accept
// again. Mounting a volume at a directory bind-mounts that root there, which
// needs CAP_SYS_ADMIN as the elevated helper has; a directory is a mount point
// when it is the root of a mount.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

// GetVolumeNameForVolumeMountPointW: the name of the volume that `path` lies
// on (links followed).
[[nodiscard]] ErrorCode VolumeNameForPath(std::u16string_view path, std::u16string& name);

// SetVolumeMountPointW: mounts the volume `volumeName` at `directory`, which
// must be an existing empty directory that is not a link and not already a
// mount point (145 when it is not empty or already a mount point, 267 when it
// is not a directory). 5 without the right to mount.
[[nodiscard]] ErrorCode MountVolume(std::u16string_view volumeName, std::u16string_view directory);

// DeleteVolumeMountPointW: unmounts the volume mounted at `directory`, which
// stays as a directory. 4390 when `directory` is not a mount point, 170 while
// the mount is in use.
[[nodiscard]] ErrorCode UnmountVolume(std::u16string_view directory);

// The volume of `path`, or of its nearest existing ancestor when it does not
// exist (links followed). Lets a caller tell whether two places share a file
// system before it computes a relative path between them.
[[nodiscard]] ErrorCode VolumeOfNearestExisting(std::u16string_view path, std::uint64_t& volume);

// The real location of an existing directory: absolute, every link on the
// way resolved.
[[nodiscard]] ErrorCode RealPath(std::u16string_view path, std::u16string& out);

}  // namespace tnv::platform
