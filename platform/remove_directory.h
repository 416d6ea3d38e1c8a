// Removing one empty directory, or a directory link, by name.
#pragma once

#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

// RemoveDirectoryW: removes an empty directory; a junction or a directory
// symbolic link is removed as a link, its target untouched. Fails with 145
// when the directory is not empty, 267 when the name is not a directory (or
// a link to a file), 2 or 3 when it does not exist.
[[nodiscard]] ErrorCode RemoveDirectory(std::u16string_view path);

}  // namespace tnv::platform
