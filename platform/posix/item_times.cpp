/*
 * Stores selected attribute bits as an extended attribute, then sets the item's access and write
 * times. Only the second step decides the result.
 */
#include "platform/item_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/file_attributes.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/file_time.h"
#include "platform/text.h"

namespace tnv::platform {

ErrorCode SetItemTimes(std::u16string_view path, const ItemTimes& times, std::uint32_t attributes,
                       bool openReparse) {
  const std::string native = Utf16ToUtf8(path);
  // When none of these bits is set, nothing is written, and an attribute stored earlier stays.
  const std::uint32_t kept = attributes & kAttrKeptBesideItem;
  if (kept != 0) {
    char text[16];
    // At most ten characters, so the text fits; the length leaves out the terminating null, and
    // 0x22 is stored as 4 bytes.
    const int length = std::snprintf(text, sizeof text, "0x%x", kept);
    // Not every file system keeps extended attributes, and a link takes none
    // in the user namespace: the attributes are then not kept.
    (void)::lsetxattr(native.c_str(), "user.DOSATTRIB", text, static_cast<std::size_t>(length), 0);
  }
  // utimensat expects the access time first; a file time of 0 leaves that one unchanged.
  const struct timespec values[2] = {TimespecOf(times.m_LastAccessTime, times.m_LastAccessBelowUnit),
                                     TimespecOf(times.m_LastWriteTime, times.m_LastWriteBelowUnit)};
  if (::utimensat(AT_FDCWD, native.c_str(), values, openReparse ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  }
  return kErrSuccess;
}

}  // namespace tnv::platform
