// Creating a user's settings key from the machine-wide defaults.
#include "platform/registry.h"
#include "settings/registry_values.h"
#include "settings/tnv_settings.h"

namespace tnv {

using platform::RegistryAccess;
using platform::RegistryKey;
namespace values = settings_values;

// Gathers the machine values into local arrays first and writes them to the selected root
// afterwards. The user key is created only once the machine key has opened, so a missing machine
// key returns its error and creates nothing. A second call for the other view writes over what the
// first one stored.
ErrorCode SettingsStore::MigrateMachineSettings(RegistryView view) {
  struct DwordSetting {
    std::u16string_view m_Name;
    std::uint32_t m_Value = 0;  // a value the machine key lacks is written as 0
  };
  struct TextSetting {
    std::u16string_view m_Name;
    char16_t m_Text[kRegistryTextUnits] = {};
  };
  DwordSetting dwords[] = {{values::kLanguage},
                           {values::kGFlags},
                           {values::kHardlinkOverlayPrio},
                           {values::kJunctionOverlayPrio},
                           {values::kSymboliclinkOverlayPrio}};
  TextSetting texts[] = {{values::kJunctionIcon}, {values::kHardlinkIcon}, {values::kSymbolicLinkIcon}};

  {
    RegistryKey machine;
    if (const ErrorCode error =
            platform::OpenRegistryKey(RegistryHive::LocalMachine, values::kSettingsKey, RegistryAccess::Read, view,
                                      machine))
      return error;
    // The results can be ignored here: a failed read leaves the 0 or the empty text from the
    // initialisers, and the writes below work from those.
    for (DwordSetting& setting : dwords) values::ReadDwordValue(machine, setting.m_Name, setting.m_Value);
    for (TextSetting& setting : texts) values::ReadTextValue(machine, setting.m_Name, setting.m_Text);
  }

  RegistryKey user;
  if (const ErrorCode error = platform::CreateRegistryKey(m_Root.m_Hive, m_Root.m_SubKey, view, user)) return error;
  ErrorCode status = kErrSuccess;
  for (const DwordSetting& setting : dwords) status = user.SetDwordValue(setting.m_Name, setting.m_Value);
  // An empty icon path means "no custom icon": it is left out, not copied.
  for (const TextSetting& setting : texts) {
    // Building the view without a length relies on ReadTextValue, which accepts only text with a
    // NUL inside the 260 units.
    if (setting.m_Text[0] != u'\0') status = user.SetStringValue(setting.m_Name, std::u16string_view(setting.m_Text));
  }
  return status;
}

}  // namespace tnv
