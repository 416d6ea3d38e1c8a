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
#include "platform/text.h"

namespace tnv::platform {
namespace {

constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

struct timespec ToTimespec(std::uint64_t fileTime) {
  struct timespec out {};
  if (fileTime == 0) {
    out.tv_nsec = UTIME_OMIT;
    return out;
  }
  // Times before 1970 are negative seconds with a positive fraction.
  const auto since = static_cast<std::int64_t>(fileTime - kUnixEpochAsFileTime);
  std::int64_t seconds = since / 10000000;
  std::int64_t rest = since % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  out.tv_sec = static_cast<time_t>(seconds);
  out.tv_nsec = static_cast<long>(rest * 100);
  return out;
}

}  // namespace

ErrorCode SetItemTimes(std::u16string_view path, const ItemTimes& times, std::uint32_t attributes,
                       bool openReparse) {
  const std::string native = Utf16ToUtf8(path);
  const std::uint32_t kept = attributes & kAttrKeptBesideItem;
  if (kept != 0) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "0x%x", kept);
    // Not every file system keeps extended attributes, and a link takes none
    // in the user namespace: the attributes are then not kept.
    (void)::lsetxattr(native.c_str(), "user.DOSATTRIB", text, static_cast<std::size_t>(length), 0);
  }
  const struct timespec values[2] = {ToTimespec(times.m_LastAccessTime), ToTimespec(times.m_LastWriteTime)};
  if (::utimensat(AT_FDCWD, native.c_str(), values, openReparse ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  }
  return kErrSuccess;
}

}  // namespace tnv::platform
