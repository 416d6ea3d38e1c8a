/*
 * Refuses to list a file's names, leaving the list empty, and reads a path's hard link limit from
 * pathconf.
 */
#include "platform/file_names.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {

ErrorCode ListFileNames(std::u16string_view, std::vector<std::u16string>& names) {
  names.clear();
  return kErrNotSupported;
}

ErrorCode HardLinkLimit(std::u16string_view path, std::uint32_t& limit) {
  // pathconf leaves errno alone when there is no limit, so a stale value would pass for a failure.
  errno = 0;
  const long value = ::pathconf(Utf16ToUtf8(path).c_str(), _PC_LINK_MAX);
  if (value < 0) {
    // -1 without errno: the file system sets no limit.
    if (errno != 0) return Win32ErrorFromErrno(errno);
    limit = std::numeric_limits<std::uint32_t>::max();
    return kErrSuccess;
  }
  // With a 64-bit long, 5000000000 becomes 4294967295; a bare cast would wrap to 705032704.
  limit = value > static_cast<long>(std::numeric_limits<std::uint32_t>::max())
              ? std::numeric_limits<std::uint32_t>::max()
              : static_cast<std::uint32_t>(value);
  return kErrSuccess;
}

}  // namespace tnv::platform
