/*
 * Reads, writes, sizes and closes files through POSIX descriptors held in a FileHandle, with
 * failures translated from errno to Win32 codes. OpenFile and DuplicateStandardOutput obtain a new
 * descriptor and assign the caller's handle only on success. Reads, writes and opens interrupted
 * by a signal are repeated.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"
#include "platform/text.h"

namespace tnv::platform {

ErrorCode FileHandle::Read(void* buffer, std::size_t size, std::size_t& got) {
  // A success may bring fewer bytes than asked for; zero bytes for a nonzero size means the end of
  // the file.
  got = 0;
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(m_Native), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return kErrSuccess;
    }
    if (errno != EINTR) return Win32ErrorFromErrno(errno);
  }
}

ErrorCode FileHandle::Write(const void* buffer, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  // One write may take only part: if 4 of 10 bytes go out, p moves on by 4 and 6 remain. After an
  // error, the bytes already taken stay written.
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(m_Native), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return kErrSuccess;
}

ErrorCode FileHandle::Size(std::uint64_t& size) const {
  struct stat st {};
  if (::fstat(static_cast<int>(m_Native), &st) != 0) return Win32ErrorFromErrno(errno);
  size = static_cast<std::uint64_t>(st.st_size);
  return kErrSuccess;
}

ErrorCode FileHandle::Close() {
  if (m_Native == kInvalid) return kErrSuccess;
  const int fd = static_cast<int>(Release());
  // A close interrupted by a signal has still released the descriptor on Linux.
  if (::close(fd) != 0 && errno != EINTR) return Win32ErrorFromErrno(errno);
  return kErrSuccess;
}

ErrorCode OpenFile(std::u16string_view path, OpenMode mode, FileHandle& out) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    // O_NOFOLLOW makes both writing modes fail on a path that ends in a symbolic link; reading
    // follows it.
    case OpenMode::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case OpenMode::WriteAppend: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; break;
  }
  int fd;
  do {
    fd = ::open(native.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  out = FileHandle(fd);
  return kErrSuccess;
}

ErrorCode DuplicateStandardOutput(FileHandle& out) {
  // Asks for the lowest free number from 3 up, so the copy cannot land on a standard stream's
  // number even if one is closed.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  out = FileHandle(fd);
  return kErrSuccess;
}

}  // namespace tnv::platform
