#include "config/prop_page_general.h"

#include "config/language_table.h"
#include "config/page_ids.h"
#include "config/settings_key.h"
#include "platform/registry.h"
#include "settings/registry_values.h"

namespace tnv::config {

using platform::RegistryAccess;
using platform::RegistryKey;
using platform::RegistryView;

int PropPageGeneral::TemplateId() const { return ids::kPageGeneral; }

bool PropPageGeneral::Load(std::uint32_t mask) const {
  bool value = false;
  (void)m_Store.GFlagBit(mask, &value, false);  // a missing key reads as clear
  return value;
}

void PropPageGeneral::OnInitialise() {
  m_SmartMoveOff = Load(GF_SMART_MOVE_OFF);
  m_Logging = Load(GF_LOGGING);
  m_RemoteOff = Load(GF_REMOTE_OFF);
  m_BackupMode = Load(GF_BACKUP_MODE);
  m_OuterCrop = Load(GF_OUTER_CROP);
  m_OuterUnroll = Load(GF_OUTER_UNROLL);
  m_OuterSplice = Load(GF_OUTER_SPLICE);
  m_AbsoluteSymlinks = Load(GF_ABSOLUTE_SYMLINKS);
  // No control shows these three, and OK writes every bit back: loading them
  // keeps what an administrator switched off switched off.
  m_SmartMirrorOff = Load(GF_SMART_MIRROR_OFF);
  m_TempvaultCopyOff = Load(GF_TEMPVAULT_COPY_OFF);
  m_JunctionOff = Load(GF_JUNCTION_OFF);

  RegistryKey key;
  const RegistryRoot& root = m_Store.Root();
  bool flagsStored = false;
  bool languageStored = false;
  if (platform::OpenRegistryKey(root.m_Hive, root.m_SubKey, RegistryAccess::Read, RegistryView::Default, key) ==
      kErrSuccess) {
    std::uint32_t flags = 0;
    flagsStored = settings_values::ReadDwordValue(key, settings_values::kGFlags, flags);
    languageStored = settings_values::ReadDwordValue(key, settings_values::kLanguage, m_Language);
  }
  // No switches stored yet: tnv splices outer links, so the page offers that
  // choice instead of none, and OK stores it.
  if (!flagsStored) m_OuterSplice = true;
  m_Selection = FindLanguage(languageStored ? m_Language : m_DefaultLanguage);
}

bool PropPageGeneral::IsChecked(int controlId) const {
  switch (controlId) {
    case ids::kSmartMove: return !m_SmartMoveOff;
    case ids::kLogging: return m_Logging;
    case ids::kRemoteCapabilities: return !m_RemoteOff;
    case ids::kBackup: return m_BackupMode;
    case ids::kAbsolute: return m_AbsoluteSymlinks;
    case ids::kRelative: return !m_AbsoluteSymlinks;
    case ids::kCrop: return m_OuterCrop;
    case ids::kUnroll: return m_OuterUnroll;
    // Stored switches that name no outer-link choice mean splice to tnv.
    case ids::kSplice: return m_OuterSplice || (!m_OuterCrop && !m_OuterUnroll);
    default: return false;
  }
}

void PropPageGeneral::OnClicked(int controlId) {
  switch (controlId) {
    case ids::kSmartMove: m_SmartMoveOff = !m_SmartMoveOff; break;
    case ids::kLogging: m_Logging = !m_Logging; break;
    case ids::kRemoteCapabilities: m_RemoteOff = !m_RemoteOff; break;
    case ids::kBackup: m_BackupMode = !m_BackupMode; break;
    case ids::kAbsolute: m_AbsoluteSymlinks = true; break;
    case ids::kRelative: m_AbsoluteSymlinks = false; break;
    case ids::kCrop: m_OuterCrop = true, m_OuterUnroll = false, m_OuterSplice = false; break;
    case ids::kUnroll: m_OuterCrop = false, m_OuterUnroll = true, m_OuterSplice = false; break;
    case ids::kSplice: m_OuterCrop = false, m_OuterUnroll = false, m_OuterSplice = true; break;
    default: return;
  }
  SetModified();
}

void PropPageGeneral::OnLanguageSelected(int index) {
  if (index < 0 || index >= LanguageCount()) return;
  m_Selection = index;
  m_Restart.Set();  // also when the same language is chosen again
  SetModified();
}

void PropPageGeneral::OnOk() {
  (void)EnsureSettingsKey(m_Store.Root());  // a failure shows in the writes below, which are ignored too
  if (m_Selection >= 0) {
    RegistryKey key;
    const RegistryRoot& root = m_Store.Root();
    if (platform::OpenRegistryKey(root.m_Hive, root.m_SubKey, RegistryAccess::ReadWrite, RegistryView::Default,
                                  key) == kErrSuccess)
      (void)key.SetDwordValue(settings_values::kLanguage, LanguageTable[m_Selection].m_Language);  // ignored, as all page writes
  }
  const struct {
    std::uint32_t mask;
    bool value;
  } writes[] = {
      {GF_SMART_MOVE_OFF, m_SmartMoveOff},     {GF_LOGGING, m_Logging},
      {GF_REMOTE_OFF, m_RemoteOff},            {GF_SMART_MIRROR_OFF, m_SmartMirrorOff},
      {GF_TEMPVAULT_COPY_OFF, m_TempvaultCopyOff}, {GF_JUNCTION_OFF, m_JunctionOff},
      {GF_BACKUP_MODE, m_BackupMode},          {GF_ABSOLUTE_SYMLINKS, m_AbsoluteSymlinks},
      {GF_OUTER_CROP, m_OuterCrop},            {GF_OUTER_UNROLL, m_OuterUnroll},
      {GF_OUTER_SPLICE, m_OuterSplice},
  };
  for (const auto& write : writes) (void)m_Store.GFlagBit(write.mask, nullptr, write.value);  // results ignored
}

}  // namespace tnv::config
