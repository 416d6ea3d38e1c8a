#include "platform/privileges.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/last_error.h"
#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

constexpr std::uint64_t Cap(int capability) { return std::uint64_t{1} << capability; }

struct PrivilegeCapabilities {
  std::u16string_view m_Name;
  std::uint64_t m_Capabilities;  // all of them must be held
};

constexpr PrivilegeCapabilities kPrivileges[] = {
    {u"SeBackupPrivilege", Cap(CAP_DAC_READ_SEARCH)},
    {u"SeRestorePrivilege", Cap(CAP_DAC_OVERRIDE) | Cap(CAP_FOWNER) | Cap(CAP_CHOWN)},
    {u"SeSecurityPrivilege", Cap(CAP_SYS_ADMIN)},
    {u"SeCreateSymbolicLinkPrivilege", 0},
};

// The calling thread's effective capability set (capabilities are per
// thread on Linux; the helper adjusts nothing, so every thread has the same).
bool EffectiveCapabilities(std::uint64_t& effective) {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  effective = static_cast<std::uint64_t>(data[0].effective) | (static_cast<std::uint64_t>(data[1].effective) << 32);
  return true;
}

}  // namespace

bool EnablePrivilege(std::u16string_view name) {
  const PrivilegeCapabilities* privilege = nullptr;
  for (const auto& entry : kPrivileges) {
    // Names are looked up without regard to case, as the system does.
    if (EqualsAsciiNoCase(entry.m_Name, name)) privilege = &entry;
  }
  if (privilege == nullptr) {
    SetLastError(kErrNoSuchPrivilege);
    return false;
  }
  std::uint64_t effective = 0;
  if (privilege->m_Capabilities != 0 && !EffectiveCapabilities(effective)) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  if ((effective & privilege->m_Capabilities) != privilege->m_Capabilities) {
    SetLastError(kErrNotAllAssigned);
    return false;
  }
  SetLastError(kErrSuccess);
  return true;
}

}  // namespace tnv::platform
