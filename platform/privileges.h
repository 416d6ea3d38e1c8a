// Privileges of the running process. The helper runs elevated but must still
// switch on the few privileges it uses: backup, restore and security in backup
// mode, and the symbolic-link privilege always.
//
// On Linux a privilege corresponds to capabilities, and it counts as enabled
// when the process holds all of them in its effective set:
//   SeBackupPrivilege             CAP_DAC_READ_SEARCH
//   SeRestorePrivilege            CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_CHOWN
//   SeSecurityPrivilege           CAP_SYS_ADMIN
//   SeCreateSymbolicLinkPrivilege none: any user may create symbolic links
#pragma once

#include <string_view>

namespace tnv::platform {

// Enables the named privilege in the process; true when it is enabled
// afterwards. Leaves LastError() at 0 on success, 1300 (not all assigned)
// when the process does not hold the privilege, 1313 for an unknown name.
bool EnablePrivilege(std::u16string_view name);

}  // namespace tnv::platform
