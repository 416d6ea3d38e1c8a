// The About dialog (template 100): the program icon and the version of the
// running TnvConfig.exe, read from its version resource.
#pragma once

#include <windows.h>

namespace tnv::config::win32 {

// Shows the dialog modally over `owner`; it closes with OK.
void ShowAboutDialog(HWND owner);

// The dialog's initialisation, for a dialog made from template 100: the
// version line into control 102 (the template's text stays when the
// version cannot be read).
void InitialiseAboutDialog(HWND dialog);

}  // namespace tnv::config::win32
