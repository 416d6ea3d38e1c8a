#include "platform/address_space.h"

#include <fcntl.h>
#include <unistd.h>

namespace tnv::platform {
namespace {

std::uint64_t MmapMinimumAddress() {
  std::uint64_t value = 0x10000;
  const int fd = ::open("/proc/sys/vm/mmap_min_addr", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return value;
  char text[32];
  const ssize_t n = ::read(fd, text, sizeof(text) - 1);
  ::close(fd);
  if (n <= 0) return value;
  std::uint64_t parsed = 0;
  bool any = false;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    parsed = parsed * 10 + static_cast<std::uint64_t>(text[i] - '0');
    any = true;
  }
  return any ? parsed : value;
}

}  // namespace

AddressSpace QueryAddressSpace() {
  AddressSpace space;
  const long page = ::sysconf(_SC_PAGESIZE);
  space.m_AllocationGranularity = page > 0 ? static_cast<std::uint32_t>(page) : 4096u;
  space.m_MinimumApplicationAddress = MmapMinimumAddress();
  if constexpr (sizeof(void*) == 8) {
    space.m_MaximumApplicationAddress = (std::uint64_t{1} << 47) - space.m_AllocationGranularity - 1;
  } else {
    space.m_MaximumApplicationAddress = 0xBFFFFFFFu - space.m_AllocationGranularity;
  }
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  space.m_ProcessorCount = processors > 0 ? static_cast<std::uint32_t>(processors) : 1u;
  return space;
}

}  // namespace tnv::platform
