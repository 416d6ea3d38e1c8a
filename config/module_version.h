// CModuleVersion: the version information of a program module, and the
// About dialog's version line made from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// <windows.h> names the Windows call GetFileVersionInfo by a macro, which
// would rename the member below in the files that include it and not in the
// others. The Windows calls are used by their wide names.
#ifdef GetFileVersionInfo
#undef GetFileVersionInfo
#endif

namespace tnv::config {

inline constexpr std::uint32_t kVersionSignature = 0xFEEF04BD;

class CModuleVersion {
 public:
  // Reads the version information of the program named `module`
  // ("TnvConfig.exe"). On Windows from the module's version resource; on
  // Linux the running program's version is compiled in. False when none can
  // be read (the About dialog then keeps its template text).
  bool GetFileVersionInfo(std::u16string_view module);

  std::uint32_t m_Signature = 0;
  std::uint32_t m_FileVersionMS = 0;
  std::uint32_t m_FileVersionLS = 0;
  std::uint32_t m_ProductVersionMS = 0;
  std::uint32_t m_ProductVersionLS = 0;
  std::uint16_t m_Language = 0;
  std::uint16_t m_CodePage = 1252;
};

inline constexpr std::u16string_view kAboutTemplateVersion = u"Tarnvell 1.0";

// "Tarnvell %d.%d.%d.%d" from the file version, or the template's text when
// the version cannot be read.
std::u16string AboutVersionLine(std::u16string_view module = u"TnvConfig.exe");
std::u16string FormatVersionLine(std::uint32_t versionMS, std::uint32_t versionLS);

}  // namespace tnv::config
