// The one table from errno to the system's Win32 result codes.
#pragma once

#include "platform/error_codes.h"

namespace tnv::platform {

// Some errno values mean different Win32 errors depending on what was tried:
// ENOENT is "file not found" for the last component but "path not found" for
// a missing folder on the way, and EEXIST is 80 for a file create but 183 for
// a directory or link create.
enum class ErrnoUse {
  General,      // ENOENT -> 2, EEXIST -> 183
  OpenFile,     // ENOENT -> 2, EEXIST -> 80
  CreateName,   // ENOENT -> 3 (a folder on the way is missing), EEXIST -> 183
};

[[nodiscard]] ErrorCode Win32ErrorFromErrno(int error, ErrnoUse use = ErrnoUse::General);

}  // namespace tnv::platform
