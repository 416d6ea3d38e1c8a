// CTnvConfigApp: the program's start on Windows. Initialises the common
// controls, reads the settings, chooses the language, builds the sheet with
// its pages and runs it.
#pragma once

#include <memory>

#include "config/config_program.h"
#include "config/win32/tree_property_sheet.h"

namespace tnv::config::win32 {

class CTnvConfigApp {
 public:
  // Start-up up to the sheet that is ready to run.
  void InitInstance();
  TreePropertySheet& Sheet() { return *m_Sheet; }
  TnvConfigProgram& Program() { return m_Program; }
  // Runs the sheet modally; `page` (in page order) is selected first.
  int Run(int page = 0);

 private:
  TnvConfigProgram m_Program;
  std::unique_ptr<TreePropertySheet> m_Sheet;
};

}  // namespace tnv::config::win32
