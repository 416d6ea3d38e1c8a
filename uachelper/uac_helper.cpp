#include "uachelper/uac_helper.h"

#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/os_version.h"
#include "platform/privileges.h"
#include "platform/text.h"
#include "platform/utf16_reader.h"
#include "settings/tnv_trace.h"
#include "uachelper/argument_file.h"
#include "uachelper/helper_context.h"
#include "uachelper/messages.h"
#include "uachelper/record_loop.h"

namespace tnv {
namespace {

// Backup mode reads and writes every file with its security: it needs the
// backup and restore privileges and asks for the security privilege too.
// Gives false when backup or restore could not be enabled; the result code is
// the last error after the third.
bool EnableBackupPrivileges(ErrorCode& result) {
  const platform::BackupPrivileges enabled = platform::EnableBackupPrivileges();
  result = enabled.m_LastError;
  return enabled.m_Backup && enabled.m_Restore;
}

}  // namespace

std::uint32_t RunHelper(std::span<const std::u16string> args, const HelperServices& services) {
  SettingsStore store(SettingsProgram::Helper);
  HelperContext context(store, *services.m_Boxes, *services.m_Processes);
  // The module is data only: its string table holds the message texts.
  context.m_Module = platform::LoadMessageModule(services.m_ModuleName);
  // Until a record names a user, the settings are those of the user the
  // helper runs as.
  store.SelectRoot(context.m_UserToken);
  store.ReadTnvSettings();

  if ((store.Settings().gFlags & GF_BACKUP_MODE) != 0 && !EnableBackupPrivileges(context.m_Result)) {
    ShowPrivilegeFailure(context);
    return kHelperFailure;
  }
  platform::RunningOsVersion();  // kept for the link commands
  platform::EnablePrivilege(u"SeCreateSymbolicLinkPrivilege");

  if (args.size() != 1) return kHelperFailure;
  const std::u16string& path = args[0];
  platform::FileHandle file;
  if (platform::OpenFile(path, platform::OpenMode::Read, file) != kErrSuccess) return context.m_Result;
  ArgumentFile arguments{Utf16Reader(std::move(file))};
  const ErrorCode result = RunRecords(arguments, context, services.m_Commands);
  TnvTrace(path, "\n");
  return result;
}

}  // namespace tnv
