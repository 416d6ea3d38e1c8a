/*
 * Start reads the settings, settles the text language and only then fills the sheet, since the
 * junction page depends on a flag just read and the General page takes the settled language as its
 * default.
 */
#include "config/config_program.h"

#include "config/ui_language.h"
#include "platform/registry.h"
#include "settings/registry_values.h"

namespace tnv::config {

TnvConfigProgram::TnvConfigProgram(RestartFlag& restart, RestartServices& services)
    : m_General(m_Store, restart),
      m_Hardlink(m_Store, restart),
      m_Junction(m_Store, restart),
      m_Symlink(m_Store, restart),
      m_Sheet(restart, services) {}

void TnvConfigProgram::Start(CMultiLanguage& language) {
  m_Store.SelectRoot(u"");
  (void)m_Store.ReadTnvSettings();  // always 0

  std::uint32_t stored = kLanguageEnglish;
  platform::RegistryKey key;
  m_HasStoredSettings = platform::OpenRegistryKey(platform::RegistryHive::CurrentUser, settings_values::kSettingsKey,
                                                  platform::RegistryAccess::Read, platform::RegistryView::Default,
                                                  key) == kErrSuccess;
  // The key can exist without a Language value; the environment then decides although
  // m_HasStoredSettings stays true. Only the low 16 bits count, so a stored 0x10409 selects 0x409
  // (1033).
  if (m_HasStoredSettings && settings_values::ReadDwordValue(key, settings_values::kLanguage, stored))
    language.SetLanguage(static_cast<std::uint16_t>(stored & 0xFFFF));
  else
    language.SetLanguage(EnvironmentLanguage());
  m_General.SetDefaultLanguage(language.Language());

  m_Sheet.AddPage(m_General);
  m_Sheet.AddPage(m_Hardlink);
  if ((m_Store.Settings().gFlags & GF_JUNCTION_OFF) == 0) m_Sheet.AddPage(m_Junction);
  m_Sheet.AddPage(m_Symlink);
}

}  // namespace tnv::config
