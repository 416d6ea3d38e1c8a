// The user's temporary folder, where the argument file, the operation log and
// the scanner's output live.
#pragma once

#include <string>

#include "platform/error_codes.h"

namespace tnv::platform {

// The folder with its trailing separator. On Linux: $TMPDIR when it is a
// directory owned by this process's user that neither group nor others may
// write (so root with TMPDIR=/tmp does not use /tmp), else a private
// /tmp/tarnvell-<uid> (mode 0700), created when missing and refused when it
// is a link or not ours.
ErrorCode TempFolderPath(std::u16string& out);

// The platform's path separator.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

}  // namespace tnv::platform
