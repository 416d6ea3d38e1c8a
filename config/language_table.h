// The languages a user can choose on the General page, in the order the list
// shows them. Each name is written in its own language, so a user finds theirs
// whatever the interface language is; the locale code ties an entry to the
// user's locale (LANG) when no language is stored. An entry with language id
// 0 ends the table. Dutch has texts but is not offered.
#pragma once

#include <cstdint>
#include <string_view>

namespace tnv::config {

struct LanguageEntry {
  std::u16string_view m_Name;
  std::uint32_t m_Language;
  std::string_view m_LocaleCode;  // ISO 639-1, as a locale name starts
};

inline constexpr LanguageEntry LanguageTable[] = {
    {u"English", 1033, "en"},
    {u"中文(简体)", 2052, "zh"},
    {u"Čeština", 1029, "cs"},
    {u"Français", 1036, "fr"},
    {u"Deutsch", 1031, "de"},
    {u"Ελληνικά", 1032, "el"},
    {u"Italiano", 1040, "it"},
    {u"日本語", 1041, "ja"},
    {u"한국어", 1042, "ko"},
    {u"Polski", 1045, "pl"},
    {u"Português (Brasil)", 1046, "pt"},
    {u"Русский", 1049, "ru"},
    {u"Slovenčina", 1051, "sk"},
    {u"Español", 3082, "es"},
    {u"Svenska", 1053, "sv"},
    {u"Türkçe", 1055, "tr"},
    {u"Українська", 1058, "uk"},
    {u"", 0, ""}};

// Index of the entry for `language`, or -1 when the table has none.
constexpr int FindLanguage(std::uint32_t language) {
  for (int i = 0; LanguageTable[i].m_Language != 0; ++i)
    if (LanguageTable[i].m_Language == language) return i;
  return -1;
}

constexpr int LanguageCount() {
  int n = 0;
  while (LanguageTable[n].m_Language != 0) ++n;
  return n;
}

}  // namespace tnv::config
