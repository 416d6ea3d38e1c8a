// Replacing an existing symbolic link, junction or mount point by a new one at
// the same place. In backup mode the old link is first moved aside under a
// dated name, the new one made, the old one's attributes, security and times
// carried over with CopyFileFull, and the aside item removed; a new link that
// cannot be made gives the old one back its name. Without backup mode the old
// link is removed first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv {

// The modes of ReplaceSymlink: the commands G (0), E (1), g (2) and e (3);
// bit 0 a directory link, bit 1 a target relative to the link.
// 0 or the error code.
[[nodiscard]] ErrorCode ReplaceSymlink(std::u16string_view link, std::u16string_view newTarget, std::uint32_t mode,
                                       bool backupMode);

// Command l: `junction` becomes a junction to `newTarget`.
[[nodiscard]] ErrorCode ReplaceJunction(std::u16string_view junction, std::u16string_view newTarget,
                                        bool backupMode);

// Command o: the volume that `volumePath` names is mounted at the existing
// mount point `directory` instead of the one there.
[[nodiscard]] ErrorCode ReplaceMountPoint(std::u16string_view volumePath, std::u16string_view directory,
                                          bool backupMode);

// The dated aside name: `path` followed by the UTC time as
// "%4d%02d%02d%02d%02d%02d%03d" (year to milliseconds, 17 digits).
std::u16string DatedAsideName(std::u16string_view path);

}  // namespace tnv
