// TnvUacHelper's entry: the start-up sequence, the record loop over the
// argument file, and the exit code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/message_box.h"
#include "uachelper/command.h"
#include "uachelper/explorer_restart.h"

namespace tnv {

// The exit value for a wrong argument count or missing backup privileges
// (-1; a Linux exit status shows it as 255).
inline constexpr std::uint32_t kHelperFailure = 0xFFFFFFFFu;

inline constexpr std::u16string_view kMessageModuleName = u"TarnvellShim.dll";

// What the helper talks to besides files and settings; tests replace them.
struct HelperServices {
  platform::MessageBoxes* m_Boxes = &platform::SystemMessageBoxes();
  ProcessControl* m_Processes = &SystemProcesses();
  std::u16string m_ModuleName{kMessageModuleName};
  std::span<const CommandEntry> m_Commands = CommandTable();
};

// Runs the helper with its command-line arguments (the program name not
// included) and gives the exit value.
std::uint32_t RunHelper(std::span<const std::u16string> args, const HelperServices& services = {});

}  // namespace tnv
