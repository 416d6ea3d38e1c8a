#include "platform/remove_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"
#include "platform/posix/missing_name.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// A junction is stored as a link whose text starts with "/./".
bool IsJunctionText(const std::string& link) {
  std::string text(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
  return n >= 3 && text.compare(0, 3, "/./") == 0;
}

}  // namespace

ErrorCode RemoveDirectory(std::u16string_view path) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) {
    // A missing folder on the way is 3, as Windows tells it from a missing name.
    return errno == ENOENT ? MissingNameError(native) : Win32ErrorFromErrno(errno);
  }
  if (S_ISLNK(st.st_mode)) {
    // A link counts as a directory link when it is a junction or its target
    // is a directory; the link goes, the target stays.
    struct stat target {};
    const bool directoryLink =
        IsJunctionText(native) || (::stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
    if (!directoryLink) return kErrDirectory;
    if (::unlink(native.c_str()) != 0) return Win32ErrorFromErrno(errno);
    return kErrSuccess;
  }
  if (!S_ISDIR(st.st_mode)) return kErrDirectory;
  if (::rmdir(native.c_str()) != 0) {
    if (errno == EEXIST) return kErrDirNotEmpty;  // some file systems report a full directory so
    return Win32ErrorFromErrno(errno);
  }
  return kErrSuccess;
}

}  // namespace tnv::platform
