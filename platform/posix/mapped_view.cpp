#include "platform/mapped_view.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// Views at least this long are filled at once (MAP_POPULATE): one call
// instead of a page fault every few pages while the view is read in order.
constexpr std::uint64_t kPopulateFrom = 64 * 1024;

// The address space a batch reserves at a time: room for many views side by
// side. Only reserved, never backed by memory.
constexpr std::size_t kBatchRegion = 256u << 20;

// The large pages of x86-64 (a page table entry one level up maps them).
constexpr std::size_t kLargePage = 2u << 20;

std::size_t PageSize() {
  static const std::size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

// The checks that Windows makes of a view's range.
ErrorCode CheckRange(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length) {
  if (!mapping.IsOpen()) return kErrInvalidHandle;
  if (length == 0 || offset > mapping.Size() || length > mapping.Size() - offset) return kErrAccessDenied;
  if (length > static_cast<std::uint64_t>(SIZE_MAX) - PageSize() || offset > static_cast<std::uint64_t>(INT64_MAX))
    return kErrNotEnoughMemory;
  return kErrSuccess;
}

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
  const bool inBatch = m_InBatch;
  m_Base = nullptr;
  m_Length = 0;
  m_InBatch = false;
  if (inBatch) return kErrSuccess;  // the batch gives it back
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
  if (const ErrorCode refused = CheckRange(mapping, offset, length); refused != kErrSuccess) return refused;
  const std::size_t bytes = static_cast<std::size_t>(length);
  const int flags = MAP_SHARED | (length >= kPopulateFrom ? MAP_POPULATE : 0);
  void* base = ::mmap(nullptr, bytes, PROT_READ, flags, static_cast<int>(mapping.Native()), static_cast<off_t>(offset));
  if (base == MAP_FAILED) return Win32ErrorFromErrno(errno);
  out.m_Base = static_cast<const unsigned char*>(base);
  out.m_Length = bytes;
  return kErrSuccess;
}

void FillView(const MappedView& view) {
#ifdef MADV_POPULATE_READ
  if (view.IsMapped())
    (void)::madvise(const_cast<unsigned char*>(view.Data()), view.Length(), MADV_POPULATE_READ);  // a hint
#else
  (void)view;  // headers older than the call: pages come fault by fault
#endif
}

ErrorCode ViewBatch::Map(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length, bool fill,
                         MappedView& out) {
  (void)out.Unmap();  // the old view is given up either way
  if (const ErrorCode refused = CheckRange(mapping, offset, length); refused != kErrSuccess) return refused;
  const std::size_t page = PageSize();
  const std::size_t bytes = static_cast<std::size_t>(length);
  const std::size_t room = (bytes + page - 1) / page * page;
  // A view long enough to hold a large page of the file starts at an
  // address that lies as far into a large page as the offset does into the
  // file's, so the kernel can map the file's large pages with one entry each
  // instead of one per page.
  const auto padding = [&](const Region& region) -> std::size_t {
    if (bytes < kLargePage) return 0;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(region.m_Base) + region.m_Used;
    return static_cast<std::size_t>((offset % kLargePage + kLargePage - at % kLargePage) % kLargePage);
  };
  if (m_Regions.empty() || m_Regions.back().m_Size - m_Regions.back().m_Used < padding(m_Regions.back()) + room) {
    // Address space only: no memory, no file behind it until a view is
    // mapped into it.
    std::size_t size = std::max(kBatchRegion, room + (bytes >= kLargePage ? kLargePage : 0));
    void* reserved = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED && size > room) {
      // Address space is short (a 32-bit process): room for this view alone.
      size = room;
      reserved = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    if (reserved == MAP_FAILED) return Win32ErrorFromErrno(errno);
    m_Regions.push_back(Region{static_cast<unsigned char*>(reserved), size, 0});
  }
  Region& region = m_Regions.back();
  const std::size_t pad = std::min(padding(region), region.m_Size - region.m_Used - room);
  region.m_Used += pad;
  unsigned char* at = region.m_Base + region.m_Used;
  const int flags = MAP_SHARED | MAP_FIXED | (fill ? MAP_POPULATE : 0);
  void* base = ::mmap(at, bytes, PROT_READ, flags, static_cast<int>(mapping.Native()), static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    const int error = errno;
    // A failed MAP_FIXED may have taken the reservation there away: the
    // rest of this region is no longer ours to map into.
    region.m_Used = region.m_Size;
    return Win32ErrorFromErrno(error);
  }
  region.m_Used += room;
  m_Held += fill ? room : page;
  out.m_Base = static_cast<const unsigned char*>(base);
  out.m_Length = bytes;
  out.m_InBatch = true;
  return kErrSuccess;
}

void ViewBatch::Fill(const MappedView& view) {
  FillView(view);
  const std::size_t page = PageSize();
  const std::size_t room = (view.Length() + page - 1) / page * page;
  m_Held += room - page;
}

ErrorCode ViewBatch::ReleaseAll() {
  ErrorCode result = kErrSuccess;
  for (const Region& region : m_Regions)
    if (::munmap(region.m_Base, region.m_Size) != 0 && result == kErrSuccess) result = Win32ErrorFromErrno(errno);
  m_Regions.clear();
  m_Held = 0;
  return result;
}

}  // namespace tnv::platform
