#include "platform/privileges.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include "platform/last_error.h"
#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

struct PrivilegeCapabilities {
  std::u16string_view m_Name;
  std::initializer_list<int> m_Capabilities;
};

const PrivilegeCapabilities kPrivileges[] = {
    {u"SeBackupPrivilege", {CAP_DAC_READ_SEARCH}},
    {u"SeRestorePrivilege", {CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_CHOWN}},
    {u"SeSecurityPrivilege", {CAP_SYS_ADMIN}},
    {u"SeCreateSymbolicLinkPrivilege", {}},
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
  if (privilege->m_Capabilities.size() > 0 && !EffectiveCapabilities(effective)) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  for (const int capability : privilege->m_Capabilities) {
    if ((effective & (std::uint64_t{1} << capability)) == 0) {
      SetLastError(kErrNotAllAssigned);
      return false;
    }
  }
  SetLastError(kErrSuccess);
  return true;
}

}  // namespace tnv::platform
