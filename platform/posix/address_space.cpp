/*
 * Reports the page size, the usable address range and the processor count of the running process.
 * Each value the system does not give is replaced by a fixed default, so the query cannot fail.
 */
#include "platform/address_space.h"

#include <fcntl.h>
#include <sched.h>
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
  // Stops at the newline after the number; without a leading digit the default is returned.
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
    // With 4096-byte pages this is 0x7FFFFFFFEFFF, the last byte before the final page below 2^47.
    space.m_MaximumApplicationAddress = (std::uint64_t{1} << 47) - space.m_AllocationGranularity - 1;
  } else {
    space.m_MaximumApplicationAddress = 0xBFFFFFFFu - space.m_AllocationGranularity;
  }
  space.m_ProcessorCount = UsableProcessorCount();
  return space;
}

std::uint32_t UsableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The affinity mask comes first because the process may be allowed fewer processors than are
  // online.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<std::uint32_t>(count);
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);  // a mask larger than cpu_set_t holds
  return online > 0 ? static_cast<std::uint32_t>(online) : 1u;
}

}  // namespace tnv::platform
