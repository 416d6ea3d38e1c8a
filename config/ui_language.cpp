#include "config/ui_language.h"

#include <cstdlib>

#include "config/language_table.h"
#include "config/string_tables.h"

namespace tnv::config {

std::uint16_t LanguageForLocale(std::string_view locale) {
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  for (int i = 0; LanguageTable[i].m_Language != 0; ++i)
    if (code == LanguageTable[i].m_LocaleCode) return static_cast<std::uint16_t>(LanguageTable[i].m_Language);
  return 0;
}

std::uint16_t EnvironmentLanguage() {
  // POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG; a set
  // but empty variable counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::uint16_t language = LanguageForLocale(value);
    return language != 0 ? language : kLanguageEnglish;
  }
  return kLanguageEnglish;
}

}  // namespace tnv::config
