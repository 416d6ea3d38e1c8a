// The command line of tnvreg, in reg.exe's form:
//   tnvreg query  KEY [/v NAME | /ve] [/reg:32 | /reg:64]
//   tnvreg add    KEY [/v NAME | /ve] [/t REG_DWORD|REG_SZ] [/d DATA] [/f] [/reg:32 | /reg:64]
//   tnvreg delete KEY [/v NAME | /ve] [/f] [/reg:32 | /reg:64]
// Switches are case-insensitive and may start with / or -.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tnv::tnvreg {

enum class Operation { Help, Query, Add, Delete };

struct CommandLine {
  Operation m_Operation = Operation::Help;
  std::u16string m_Key;         // as typed
  bool m_HasValue = false;      // /v or /ve given
  std::u16string m_ValueName;   // empty for /ve, the default value
  std::uint32_t m_Type = platform::kRegSz;
  std::u16string m_Data;        // REG_SZ data as given
  std::uint32_t m_Dword = 0;    // REG_DWORD data, parsed
  bool m_Force = false;
  platform::RegistryView m_View = platform::RegistryView::Default;
};

// False with a message when the arguments (without the program name) are not
// a valid command.
bool ParseCommandLine(const std::vector<std::u16string>& args, CommandLine& out, std::string& message);

// The text --help prints.
const char* UsageText();

}  // namespace tnv::tnvreg
