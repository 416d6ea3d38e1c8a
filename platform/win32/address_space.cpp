/*
 * Reports the allocation granularity, the application address range and a processor count of at
 * least 1. The count comes from the process's affinity mask, so a process confined to some
 * processors gets only those.
 */
#include "platform/address_space.h"

#include <windows.h>

namespace tnv::platform {

AddressSpace QueryAddressSpace() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  AddressSpace out;
  out.m_AllocationGranularity = info.dwAllocationGranularity;
  out.m_MinimumApplicationAddress = reinterpret_cast<std::uintptr_t>(info.lpMinimumApplicationAddress);
  out.m_MaximumApplicationAddress = reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress);
  out.m_ProcessorCount = UsableProcessorCount();
  return out;
}

std::uint32_t UsableProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    std::uint32_t count = 0;
    // Each step clears the lowest set bit: mask 1011 takes three steps and gives 3.
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace tnv::platform
