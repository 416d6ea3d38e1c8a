// The sheet window procedure: installed over the sheet window's own
// procedure once the sheet is initialised. After the sheet has handled a
// message it runs the Explorer restart for OK (1) and Apply (0x3021), and
// opens the About dialog for the system menu's About entry (16).
#pragma once

#include <windows.h>

#include "config/property_sheet.h"

namespace tnv::config::win32 {

void InstallSheetWindowProcedure(HWND sheet, PropertySheetModel& model);

}  // namespace tnv::config::win32
