// The restart flag: set when a change needs Explorer restarted (a new
// language, a changed overlay icon), cleared by every ExplorerRestart.
#pragma once

#include <cstdint>

namespace tnv::config {

class RestartFlag {
 public:
  void Set() { m_Value = 1; }
  void Clear() { m_Value = 0; }
  bool IsSet() const { return m_Value != 0; }

 private:
  std::uint32_t m_Value = 0;  // only the GUI thread touches it
};

// The process-wide flag the pages and the sheet share.
RestartFlag& TheRestartFlag();

}  // namespace tnv::config
