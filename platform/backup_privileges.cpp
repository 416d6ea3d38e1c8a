// Backup mode's privileges, enabled one by one through the backend's
// EnablePrivilege; shared by the helper and tnv.
#include "platform/last_error.h"
#include "platform/privileges.h"

namespace tnv::platform {

BackupPrivileges EnableBackupPrivileges() {
  BackupPrivileges result;
  result.m_Backup = EnablePrivilege(u"SeBackupPrivilege");
  result.m_Restore = EnablePrivilege(u"SeRestorePrivilege");
  result.m_Security = EnablePrivilege(u"SeSecurityPrivilege");
  result.m_LastError = LastError();
  (void)EnablePrivilege(u"SeCreateSymbolicLinkPrivilege");  // a link made without it fails on its own, and says so
  return result;
}

}  // namespace tnv::platform
