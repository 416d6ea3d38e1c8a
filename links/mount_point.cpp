/*
 * Mounts volumes on directories and takes them off again. Each operation first brings the
 * directory into the form the mount calls need and stops there when it is too long. Mounting goes
 * through the given place, while unmounting and removal call the platform by path.
 */
#include <string>

#include "links/link_place.h"
#include "links/junction.h"
#include "links/path_style.h"
#include "platform/last_error.h"
#include "platform/remove_directory.h"
#include "platform/volumes.h"

namespace tnv {
namespace {

[[nodiscard]] ErrorCode Report(ErrorCode result) {
  if (result != kErrSuccess) platform::SetLastError(result);
  return result;
}

// The mount-point calls take the directory with a trailing separator, in a
// buffer of the shell's size.
[[nodiscard]] ErrorCode MountPointDirectory(std::u16string_view directory, std::u16string& out) {
  out.assign(directory);
  // The empty test has to come first, since back() on an empty string is undefined. An empty
  // directory becomes a lone separator, and C:\mnt becomes C:\mnt\.
  if (out.empty() || out.back() != Separator(kNativePathStyle)) out.push_back(Separator(kNativePathStyle));
  // The added separator counts towards the length, and a result of exactly kShellPathLimit
  // characters is already refused.
  return out.size() < kShellPathLimit ? kErrSuccess : kErrFilenameExcedRange;
}

}  // namespace

ErrorCode CreateMountPoint(std::u16string_view volumePath, std::u16string_view directory) {
  return CreateMountPoint(PathLinkPlace(), volumePath, directory);
}

ErrorCode CreateMountPoint(LinkPlace& place, std::u16string_view volumePath, std::u16string_view directory) {
  std::u16string volumeName;
  // The volume is looked up first, so its error wins when the directory is too long as well.
  ErrorCode error = platform::VolumeNameForPath(volumePath, volumeName);
  if (error != kErrSuccess) return Report(error);
  std::u16string mountDirectory;
  error = MountPointDirectory(directory, mountDirectory);
  if (error != kErrSuccess) return Report(error);
  return Report(place.MountVolume(volumeName, mountDirectory));
}

ErrorCode MountVolumeName(LinkPlace& place, std::u16string_view volumeName, std::u16string_view directory) {
  std::u16string mountDirectory;
  const ErrorCode error = MountPointDirectory(directory, mountDirectory);
  if (error != kErrSuccess) return Report(error);
  return Report(place.MountVolume(volumeName, mountDirectory));
}

ErrorCode DeleteMountPoint(std::u16string_view directory) {
  std::u16string mountDirectory;
  const ErrorCode error = MountPointDirectory(directory, mountDirectory);
  if (error != kErrSuccess) return Report(error);
  return Report(platform::UnmountVolume(mountDirectory));
}

ErrorCode RemoveMountPoint(std::u16string_view directory) {
  const ErrorCode unmounted = DeleteMountPoint(directory);
  // The removal is tried even when the unmount failed, so the directory may be gone although an
  // error comes back.
  const ErrorCode removed = platform::RemoveDirectory(directory);
  return unmounted != kErrSuccess ? unmounted : removed;
}

}  // namespace tnv
