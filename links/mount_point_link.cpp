/*
 * Turns a directory into a mount point by one of two routes chosen at compile time: writing a
 * junction in the Windows style, or a real mount otherwise. The mount route answers early when the
 * volume is already there and undoes its own directory on failure.
 */
#include "links/mount_point_link.h"

#include "links/link_place.h"
#include <string>

#include "links/junction.h"
#include "links/link_target.h"
#include "links/path_forms.h"
#include "links/path_style.h"
#include "platform/links.h"
#include "platform/remove_directory.h"
#include "platform/volumes.h"

namespace tnv {

ErrorCode CreateMountPointLink(std::u16string_view directory, std::u16string_view volumeName) {
  return CreateMountPointLink(PathLinkPlace(), directory, volumeName);
}

ErrorCode CreateMountPointLink(LinkPlace& place, std::u16string_view directory, std::u16string_view volumeName) {
  // This is no template, so the branch not taken must still compile.
  if constexpr (kNativePathStyle == PathStyle::Windows) {
    return CreateJunction(place, directory, WithoutLongPathPrefix(volumeName));
  } else {
    std::u16string current;
    if (place.ReadLink(directory, &current) == LinkKind::MountPoint) {
      std::u16string wanted;
      // The name may also be a path: it is then resolved to its volume name and compared again,
      // and a failed lookup counts as no match.
      if (current == volumeName ||
          (platform::VolumeNameForPath(volumeName, wanted) == kErrSuccess && current == wanted)) {
        return kErrAlreadyExists;
      }
    }
    // Noted before the directory is made, because afterwards the two cases look alike.
    const bool made = !place.NameExists(directory);
    if (made) {
      const ErrorCode error = place.MakeDirectory(directory);
      if (error != kErrSuccess) return error;
    }
    const ErrorCode error = MountVolumeName(place, volumeName, directory);
    // The directory made for the mount goes again; one that was there stays.
    if (error != kErrSuccess && made) (void)place.RemoveDirectory(directory);
    return error;
  }
}

}  // namespace tnv
