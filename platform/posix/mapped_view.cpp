#include "platform/mapped_view.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// Views at least this long are filled at once (MAP_POPULATE): one call
// instead of a page fault every few pages while the view is read in order.
constexpr std::uint64_t kPopulateFrom = 64 * 1024;

}  // namespace

ErrorCode FileMapping::Close() {
  // The descriptor belongs to the file handle; a mapping has nothing of its own.
  m_Native = kInvalid;
  m_Size = 0;
  return kErrSuccess;
}

ErrorCode MappedView::Unmap() {
  if (m_Base == nullptr) return kErrSuccess;
  void* base = const_cast<unsigned char*>(m_Base);
  const std::size_t length = m_Length;
  m_Base = nullptr;
  m_Length = 0;
  if (::munmap(base, length) != 0) return Win32ErrorFromErrno(errno);
  return kErrSuccess;
}

ErrorCode OpenFileForMapping(std::u16string_view path, FileHandle& out, std::uint64_t& size) {
  const std::string native = Utf16ToUtf8(path);
  // Non-blocking, so that a FIFO that took a file's place cannot stall the
  // open; it is refused below as every other non-regular file.
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  FileHandle file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Win32ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kErrAccessDenied;
  size = static_cast<std::uint64_t>(st.st_size);
  out = std::move(file);
  return kErrSuccess;
}

ErrorCode CreateReadOnlyMapping(const FileHandle& file, std::uint64_t size, FileMapping& out) {
  (void)out.Close();  // a Linux mapping closes without failing
  if (!file.IsOpen()) return kErrInvalidHandle;
  if (size == 0) return kErrFileInvalid;
  out.m_Native = file.Native();
  out.m_Size = size;
  return kErrSuccess;
}

ErrorCode MapReadOnlyView(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length, MappedView& out) {
  (void)out.Unmap();  // the old view is given up either way
  if (!mapping.IsOpen()) return kErrInvalidHandle;
  if (length == 0 || offset > mapping.Size() || length > mapping.Size() - offset) return kErrAccessDenied;
  if (length > static_cast<std::uint64_t>(SIZE_MAX) || offset > static_cast<std::uint64_t>(INT64_MAX))
    return kErrNotEnoughMemory;
  const std::size_t bytes = static_cast<std::size_t>(length);
  const int flags = MAP_SHARED | (length >= kPopulateFrom ? MAP_POPULATE : 0);
  void* base = ::mmap(nullptr, bytes, PROT_READ, flags, static_cast<int>(mapping.Native()), static_cast<off_t>(offset));
  if (base == MAP_FAILED) return Win32ErrorFromErrno(errno);
  out.m_Base = static_cast<const unsigned char*>(base);
  out.m_Length = bytes;
  return kErrSuccess;
}

}  // namespace tnv::platform
