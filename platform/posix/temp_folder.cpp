#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// A directory of ours that nobody else may write into: no one else can plant
// a link, a FIFO or a file of their own under the names we write there.
bool IsPrivateDirectory(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string WithSeparator(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

ErrorCode TempFolderPath(std::u16string& out) {
  if (const char* env = std::getenv("TMPDIR"); env != nullptr && *env == '/') {
    std::string path(env);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (IsPrivateDirectory(path)) {
      out = Utf8ToUtf16(WithSeparator(path));
      return kErrSuccess;
    }
  }
  const std::string path = "/tmp/tarnvell-" + std::to_string(::geteuid());
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Win32ErrorFromErrno(errno);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Win32ErrorFromErrno(errno);
  // Someone else's folder, a link, or one others may write into is not ours to use.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) return kErrAccessDenied;
  out = Utf8ToUtf16(WithSeparator(path));
  return kErrSuccess;
}

}  // namespace tnv::platform
