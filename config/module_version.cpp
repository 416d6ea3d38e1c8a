/*
 * Fills the version fields from a module's resource on Windows or from compiled-in numbers
 * elsewhere, in the same packed form, so one formatter builds the About line for both.
 */
#include "config/module_version.h"

#include "config/program_version.h"
#include "platform/module_version.h"
#include "platform/text.h"

namespace tnv::config {

#ifdef _WIN32
bool CModuleVersion::GetFileVersionInfo(std::u16string_view module) {
  platform::ModuleVersionInfo info;
  if (platform::ReadModuleVersion(module, info) != kErrSuccess) return false;
  m_Signature = info.m_Signature;
  m_FileVersionMS = info.m_FileVersionMS;
  m_FileVersionLS = info.m_FileVersionLS;
  m_ProductVersionMS = info.m_ProductVersionMS;
  m_ProductVersionLS = info.m_ProductVersionLS;
  // Without a translation entry the earlier values stay, on a fresh object language 0 and code
  // page 1252.
  if (info.m_HasTranslation) {
    m_Language = info.m_Language;
    m_CodePage = info.m_CodePage;
  }
  // A wrong signature gives false, yet the fields above are already overwritten, so callers must
  // check the result first.
  return m_Signature == kVersionSignature;
}
#else
bool CModuleVersion::GetFileVersionInfo(std::u16string_view module) {
  (void)module;  // an ELF program has no version resource: its own version is compiled in
  m_Signature = kVersionSignature;
  m_FileVersionMS = (kProgramVersionMajor << 16) | kProgramVersionMinor;
  m_FileVersionLS = (kProgramVersionPatch << 16) | kProgramVersionTweak;
  m_ProductVersionMS = m_FileVersionMS;
  m_ProductVersionLS = m_FileVersionLS;
  m_Language = 1033;
  m_CodePage = 1200;
  return m_Signature == kVersionSignature;
}
#endif

std::u16string FormatVersionLine(std::uint32_t versionMS, std::uint32_t versionLS) {
  std::u16string line = u"Tarnvell ";
  AppendDecimal(line, versionMS >> 16);
  line += u'.';
  AppendDecimal(line, versionMS & 0xFFFF);
  line += u'.';
  AppendDecimal(line, versionLS >> 16);
  line += u'.';
  AppendDecimal(line, versionLS & 0xFFFF);
  return line;
}

std::u16string AboutVersionLine(std::u16string_view module) {
  CModuleVersion version;
  if (!version.GetFileVersionInfo(module)) return std::u16string(kAboutTemplateVersion);
  return FormatVersionLine(version.m_FileVersionMS, version.m_FileVersionLS);
}

}  // namespace tnv::config
