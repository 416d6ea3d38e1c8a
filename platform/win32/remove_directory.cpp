#include "platform/remove_directory.h"

#include <windows.h>

#include "platform/win32/wide.h"

// windows.h maps the name to RemoveDirectoryW; ours is the portable operation.
#undef RemoveDirectory

namespace tnv::platform {

// RemoveDirectoryW removes a junction or directory symbolic link as the link
// itself and reports 145, 267, 2 and 3 as the callers expect.
ErrorCode RemoveDirectory(std::u16string_view path) {
  if (!::RemoveDirectoryW(win32::Wide(path).c_str())) return ::GetLastError();
  return kErrSuccess;
}

}  // namespace tnv::platform
