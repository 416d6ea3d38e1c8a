// The languages a user can choose on the General page, in the order the list
// shows them. Names stay in English whatever the interface language; an entry
// with language id 0 ends the table. Dutch has texts but is not offered.
#pragma once

#include <cstdint>
#include <string_view>

namespace tnv::config {

struct LanguageEntry {
  std::u16string_view m_Name;
  std::uint32_t m_Language;
};

inline constexpr LanguageEntry LanguageTable[] = {
    {u"English", 1033}, {u"Chinese", 2052},  {u"Czech", 1029},    {u"French", 1036},
    {u"German", 1031},  {u"Greek", 1032},    {u"Italian", 1040},  {u"Japanese", 1041},
    {u"Korean", 1042},  {u"Polish", 1045},   {u"Portugese Brazil", 1046},
    {u"Russian", 1049}, {u"Slovak", 1051},   {u"Spanish", 3082},  {u"Swedish", 1053},
    {u"Turkish", 1055}, {u"Ukrainian", 1058}, {u"", 0}};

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
