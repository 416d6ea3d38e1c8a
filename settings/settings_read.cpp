// Choosing the settings key and loading the settings record from it.
#include <algorithm>

#include "platform/registry.h"
#include "settings/registry_values.h"
#include "settings/tnv_settings.h"
#include "settings/tnv_trace.h"

namespace tnv {

using platform::RegistryAccess;
using platform::RegistryKey;
namespace values = settings_values;

void SettingsStore::SelectRoot(std::u16string_view userToken) {
  if (userToken.empty()) {
    m_Root.m_Hive = RegistryHive::CurrentUser;
    m_Root.m_SubKey = values::kSettingsKey;
    return;
  }
  // "<token>\Software\Tarnvell", cut to what a buffer of 260 units holds
  // with its terminator.
  std::u16string subKey(userToken);
  subKey += u'\\';
  subKey += values::kSettingsKey;
  subKey.resize(std::min(subKey.size(), kRegistryTextUnits - 1));
  m_Root.m_Hive = RegistryHive::Users;
  m_Root.m_SubKey = std::move(subKey);
}

std::uint32_t SettingsStore::ReadTnvSettings() {
  // The operation's name, the root's handle value, the key path.
  TnvTrace("TnvSettings::ReadTnvSettings: ", TraceHex{platform::PredefinedKeyValue(m_Root.m_Hive)}, ", ",
           m_Root.m_SubKey);

  RegistryKey key;
  if (platform::OpenRegistryKey(m_Root.m_Hive, m_Root.m_SubKey, RegistryAccess::Read, RegistryView::Default, key) !=
      kErrSuccess) {
    // A user without a key gets the machine's defaults. The helper, a 64-bit
    // program, copies its own view first and then the 32-bit view over it,
    // where a 32-bit installer may have written them; the latter only when
    // the first copy worked.
    if (MigrateMachineSettings(RegistryView::Default) == kErrSuccess && m_Program == SettingsProgram::Helper)
      (void)MigrateMachineSettings(RegistryView::Wow64_32);  // the 32-bit view may well be absent
    if (platform::OpenRegistryKey(m_Root.m_Hive, m_Root.m_SubKey, RegistryAccess::Read, RegistryView::Default,
                                  key) != kErrSuccess)
      return 0;
  }

  // The machine's "gFlags" is pushed into every user key once; the mark
  // records that it happened, after which the user's bits are the user's.
  std::uint32_t installedVersion = 0;
  if (!values::ReadDwordValue(key, values::kInstalledVersion, installedVersion) ||
      installedVersion != kInstalledVersionMark) {
    RegistryKey machine;
    if (platform::OpenRegistryKey(RegistryHive::LocalMachine, values::kSettingsKey, RegistryAccess::Read,
                                  RegistryView::Default, machine) == kErrSuccess) {
      RegistryKey user;
      if (platform::OpenRegistryKey(m_Root.m_Hive, m_Root.m_SubKey, RegistryAccess::ReadWrite,
                                    RegistryView::Default, user) == kErrSuccess) {
        std::uint32_t machineFlags = 0;
        // Best effort: a user key that cannot be written keeps the
        // machine's defaults for this run and is tried again on the next.
        if (values::ReadDwordValue(machine, values::kGFlags, machineFlags))
          (void)user.SetDwordValue(values::kGFlags, machineFlags);
        (void)user.SetDwordValue(values::kInstalledVersion, kInstalledVersionMark);
      }
    }
  }

  values::ReadDwordValue(key, values::kGFlags, m_Settings.gFlags);
  values::ReadDwordValue(key, values::kLanguage, m_Settings.Language);
  values::ReadDwordValue(key, values::kHardlinkOverlayPrio, m_Settings.HardlinkOverlayPrio);
  values::ReadDwordValue(key, values::kJunctionOverlayPrio, m_Settings.JunctionOverlayPrio);
  values::ReadDwordValue(key, values::kSymboliclinkOverlayPrio, m_Settings.SymboliclinkOverlayPrio);
  return 0;
}

}  // namespace tnv
