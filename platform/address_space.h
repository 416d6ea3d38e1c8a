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
// mmap keeps to unless asked for more; the processors online.
AddressSpace QueryAddressSpace();

}  // namespace tnv::platform
