// The program's start-up without any toolkit: the settings, the language of
// the texts and the pages the sheet shows, in their order.
#pragma once

#include <memory>
#include <vector>

#include "config/prop_page_general.h"
#include "config/prop_page_icon.h"
#include "config/property_sheet.h"

namespace tnv::config {

inline constexpr std::u16string_view kSheetCaption = u"#MLG#10100";
inline constexpr std::u16string_view kEmptyPageText = u"#MLG#10101";
inline constexpr std::u16string_view kAboutEntry = u"#MLG#10102";
// The sheet's buttons, where the toolkit does not translate them itself.
inline constexpr std::u16string_view kOkButton = u"#MLG#10103";
inline constexpr std::u16string_view kCancelButton = u"#MLG#10104";
inline constexpr std::u16string_view kApplyButton = u"#MLG#10105";

class TnvConfigProgram {
 public:
  explicit TnvConfigProgram(RestartFlag& restart = TheRestartFlag(),
                            RestartServices& services = SystemRestartServices());

  // Reads the settings of HKEY_CURRENT_USER "Software\Tarnvell", sets the
  // language of the texts from "Language" (from the user's locale when none
  // is stored, see EnvironmentLanguage)
  // and adds the pages: General, hardlink icon, junction icon (left out when
  // GF_JUNCTION_OFF is set), symbolic link icon.
  void Start(CMultiLanguage& language = MultiLanguage());

  // False on a first start: the user has no settings key yet, so the pages
  // show defaults that nothing has stored.
  bool HasStoredSettings() const { return m_HasStoredSettings; }

  PropertySheetModel& Sheet() { return m_Sheet; }
  SettingsStore& Store() { return m_Store; }
  PropPageGeneral& General() { return m_General; }
  PropPageIconHardlink& HardlinkPage() { return m_Hardlink; }
  PropPageIconJunction& JunctionPage() { return m_Junction; }
  PropPageIconSymlink& SymlinkPage() { return m_Symlink; }

 private:
  SettingsStore m_Store{SettingsProgram::Config};
  PropPageGeneral m_General;
  PropPageIconHardlink m_Hardlink;
  PropPageIconJunction m_Junction;
  PropPageIconSymlink m_Symlink;
  PropertySheetModel m_Sheet;
  bool m_HasStoredSettings = false;
};

}  // namespace tnv::config
