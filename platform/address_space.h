// The layout of the process's address space that sizes memory-mapped views
// (GetSystemInfo on Windows): the granularity of view offsets and the range
// of addresses that applications can use.
#pragma once

#include <cstdint>

namespace tnv::platform {

struct AddressSpace {
  std::uint32_t m_AllocationGranularity = 0;  // view offsets are multiples of it
  std::uint64_t m_MinimumApplicationAddress = 0;
  std::uint64_t m_MaximumApplicationAddress = 0;
  std::uint32_t m_ProcessorCount = 1;  // processors the process may run on
};

// Linux: the page size; from vm.mmap_min_addr (64 KiB when it cannot be
// read) to the top of the user address space below the 47-bit limit that
// mmap keeps to unless asked for more; UsableProcessorCount().
AddressSpace QueryAddressSpace();

// The processors this process may run on (its affinity mask, as `nproc`
// counts them), at least 1: the default thread counts of the copy, the walk
// and the hashing pool follow it, so that a run confined by `taskset` or a
// container's CPU set does not start more threads than it has processors.
std::uint32_t UsableProcessorCount();

}  // namespace tnv::platform
