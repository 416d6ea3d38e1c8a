// PropPageGeneral: the interface language and nine "gFlags" switches, stored
// straight into the user's settings key on OK and Apply. Without stored
// settings it shows what the programs do without them (the language the
// program runs in; outer links spliced, as tnv splices them), and OK stores
// exactly that.
#pragma once

#include <cstdint>

#include "config/property_page.h"
#include "config/restart_flag.h"
#include "settings/tnv_settings.h"

namespace tnv::config {

class PropPageGeneral final : public PropertyPage {
 public:
  PropPageGeneral(SettingsStore& store, RestartFlag& restart) : m_Store(store), m_Restart(restart) {}

  std::u16string_view TitleMarker() const override { return u"#MLG#10013"; }
  int TemplateId() const override;

  // The command handlers: a click on one of the check boxes or radio buttons
  // (by control id), a new selection in the language list (an index into
  // LanguageTable).
  void OnClicked(int controlId);
  void OnLanguageSelected(int index);

  // What the controls show: whether a check box or radio button is checked,
  // and the selected language (-1 for none).
  bool IsChecked(int controlId) const;
  int SelectedLanguage() const { return m_Selection; }
  // The language the page shows (and OK stores) when none is stored: the
  // one the program runs in.
  void SetDefaultLanguage(std::uint32_t language) { m_DefaultLanguage = language; }
  std::uint32_t StoredLanguage() const { return m_Language; }

 protected:
  void OnInitialise() override;
  void OnOk() override;

 private:
  bool Load(std::uint32_t mask) const;

  SettingsStore& m_Store;
  RestartFlag& m_Restart;
  // Page state, each flag as the "gFlags" bit it stands for.
  bool m_SmartMoveOff = false;        // GF_SMART_MOVE_OFF
  bool m_Logging = false;             // GF_LOGGING
  bool m_RemoteOff = false;           // GF_REMOTE_OFF
  bool m_SmartMirrorOff = false;      // GF_SMART_MIRROR_OFF: no control, kept as stored
  bool m_TempvaultCopyOff = false;    // GF_TEMPVAULT_COPY_OFF: no control, kept as stored
  bool m_JunctionOff = false;         // GF_JUNCTION_OFF: no control, kept as stored
  bool m_AbsoluteSymlinks = false;    // GF_ABSOLUTE_SYMLINKS
  bool m_BackupMode = false;          // GF_BACKUP_MODE
  bool m_OuterCrop = false;           // GF_OUTER_CROP
  bool m_OuterUnroll = false;         // GF_OUTER_UNROLL
  bool m_OuterSplice = false;         // GF_OUTER_SPLICE
  std::uint32_t m_Language = 0;       // "Language" as stored
  std::uint32_t m_DefaultLanguage = 1033;
  int m_Selection = -1;               // the language list's selection
};

}  // namespace tnv::config
