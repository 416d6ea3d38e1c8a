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
  return out;
}

}  // namespace tnv::platform
