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
  out.m_ProcessorCount = info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
  return out;
}

}  // namespace tnv::platform
