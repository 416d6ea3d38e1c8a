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

#include "platform/error_codes.h"

namespace tnv::platform {

// Enables the named privilege in the process; true when it is enabled
// afterwards. Leaves LastError() at 0 on success, 1300 (not all assigned)
// when the process does not hold the privilege, 1313 for an unknown name.
bool EnablePrivilege(std::u16string_view name);

// What enabling backup mode's privileges gave: each of the three it needs
// (backup and restore to pass the access checks, security to read and write
// the audit list), and LastError() as the security one left it.
struct BackupPrivileges {
  bool m_Backup = false;
  bool m_Restore = false;
  bool m_Security = false;
  ErrorCode m_LastError = kErrSuccess;

  [[nodiscard]] bool All() const { return m_Backup && m_Restore && m_Security; }
};

// Enables backup, restore and security, then the symbolic-link privilege
// (which the links a copy re-makes need, and which nothing fails without).
[[nodiscard]] BackupPrivileges EnableBackupPrivileges();

}  // namespace tnv::platform
