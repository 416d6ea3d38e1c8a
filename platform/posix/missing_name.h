// Which "not found" a missing name is: Windows tells a missing file (2) from
// a missing folder on the way (3); Linux reports both as ENOENT.
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace tnv::platform {

// 2 when the folder that would hold `nativePath` exists, else 3.
ErrorCode MissingNameError(const std::string& nativePath);

// The folder part of a native path: "/a/b" gives "/a", "/a" gives "/", "a"
// gives ".". Trailing slashes of `nativePath` are ignored.
std::string ParentOf(const std::string& nativePath);

// The path without trailing slashes ("/" stays). Windows names the item
// itself with or without a trailing separator, where Linux would resolve a
// link at the last component.
std::string WithoutTrailingSlashes(std::string nativePath);

}  // namespace tnv::platform
