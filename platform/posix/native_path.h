// The Linux form of a name at the system-call boundary.
#pragma once

#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/text.h"

namespace tnv::platform {

// The bytes of `path` for the kernel, or 123 (ERROR_INVALID_NAME) when the
// path holds an unpaired surrogate that is no escaped byte: its UTF-8 form
// would name another file (the one whose name is those three bytes).
[[nodiscard]] inline ErrorCode NativePath(std::u16string_view path, std::string& out) {
  if (HasUnpairedSurrogate(path)) return kErrInvalidName;
  out = Utf16ToUtf8(path);
  return kErrSuccess;
}

}  // namespace tnv::platform
