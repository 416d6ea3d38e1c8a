// The version resource of a program module: its fixed version information
// and the first entry of its translation table.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

struct ModuleVersionInfo {
  std::uint32_t m_Signature = 0;  // 0xFEEF04BD when the fixed information is sound
  std::uint32_t m_StructVersion = 0;
  std::uint32_t m_FileVersionMS = 0;
  std::uint32_t m_FileVersionLS = 0;
  std::uint32_t m_ProductVersionMS = 0;
  std::uint32_t m_ProductVersionLS = 0;
  std::uint32_t m_FileFlagsMask = 0;
  std::uint32_t m_FileFlags = 0;
  std::uint32_t m_FileOS = 0;
  std::uint32_t m_FileType = 0;
  std::uint32_t m_FileSubtype = 0;
  std::uint32_t m_FileDateMS = 0;
  std::uint32_t m_FileDateLS = 0;
  bool m_HasTranslation = false;  // the translation entry below was read
  std::uint16_t m_Language = 0;
  std::uint16_t m_CodePage = 0;
};

// Reads the version resource of the module `module` (a file name such as
// "TnvConfig.exe", or a path): the loaded module of that name, else the file
// loaded as data for the time of the reading. Windows only; elsewhere
// programs carry no version resource and the call fails with 50.
[[nodiscard]] ErrorCode ReadModuleVersion(std::u16string_view module, ModuleVersionInfo& out);

}  // namespace tnv::platform
