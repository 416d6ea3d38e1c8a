// CTnvConfigApp: the program's start on Qt. Reads the settings, chooses the
// language, builds the sheet with its pages and runs it.
#pragma once

#include <memory>

#include "config/config_program.h"
#include "config/qt/tree_property_sheet.h"

namespace tnv::config::qt {

class CTnvConfigApp {
 public:
  // Start-up up to the shown sheet; the sheet runs with Run().
  void InitInstance();
  TreePropertySheet& Sheet() { return *m_Sheet; }
  TnvConfigProgram& Program() { return m_Program; }
  int Run();

 private:
  TnvConfigProgram m_Program;
  std::unique_ptr<TreePropertySheet> m_Sheet;
};

}  // namespace tnv::config::qt
