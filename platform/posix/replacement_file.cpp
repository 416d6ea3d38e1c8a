#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// Nothing, or a regular file of ours: the only things a replacement may take
// the place of. lstat looks at the name itself and never opens it, so a FIFO
// or a device cannot block or be touched.
ErrorCode CheckReplaceable(const std::string& native) {
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT ? kErrSuccess : Win32ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return kErrAccessDenied;
  return kErrSuccess;
}

}  // namespace

ErrorCode ReplacementFile::Create(std::u16string_view path, FileHandle& file, ReplacementFile& out) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  if (const ErrorCode error = CheckReplaceable(native)) return error;
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Beside the final name, so that the rename stays on one file system.
    const std::string candidate =
        native + ".tnv-new-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    // O_EXCL: a name someone else made first is never ours to write.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
    }
    out.Discard();
    out.m_Path = std::u16string(path);
    out.m_NewFile = Utf8ToUtf16(candidate);
    file = FileHandle(fd);
    return kErrSuccess;
  }
  return kErrFileExists;
}

ErrorCode ReplacementFile::Commit() {
  if (m_NewFile.empty()) return kErrInvalidHandle;
  const std::string native = Utf16ToUtf8(m_Path);
  ErrorCode error = CheckReplaceable(native);
  if (error == kErrSuccess && ::rename(Utf16ToUtf8(m_NewFile).c_str(), native.c_str()) != 0) {
    error = Win32ErrorFromErrno(errno);
  }
  if (error != kErrSuccess) {
    Discard();
    return error;
  }
  m_NewFile.clear();
  return kErrSuccess;
}

void ReplacementFile::Discard() {
  if (m_NewFile.empty()) return;
  ::unlink(Utf16ToUtf8(m_NewFile).c_str());
  m_NewFile.clear();
}

}  // namespace tnv::platform
