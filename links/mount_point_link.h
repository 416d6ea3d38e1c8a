// Making a directory a mount point of a volume, as the reparse point
// replication re-creates the mount points of a tree.
#pragma once

#include <string_view>

#include "links/link_place.h"
#include "platform/error_codes.h"

namespace tnv {

// Makes `directory` a mount point of the volume named `volumeName` (a name as
// ReadLinkTarget gives it for a mount point). On Windows this writes the
// mount-point reparse data as a junction whose target is the volume's name;
// on Linux the directory is made when it is missing and the volume is
// bind-mounted there, which needs the right to mount (5 without it); a
// directory made here is removed again when the mount fails. 183 when the
// directory already is a mount point of that volume.
[[nodiscard]] ErrorCode CreateMountPointLink(std::u16string_view directory, std::u16string_view volumeName);
// The same, made at `place` (see link_place.h).
[[nodiscard]] ErrorCode CreateMountPointLink(LinkPlace& place, std::u16string_view directory,
                                             std::u16string_view volumeName);

}  // namespace tnv
