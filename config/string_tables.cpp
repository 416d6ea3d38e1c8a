/*
 * Finds a text in two steps: TableFor picks a language's table from the module, then Find picks
 * the text by id. Both scan from the front and take the first match. A missing table gives null
 * and a missing text an empty view, so callers must check for both.
 */
#include "config/string_tables.h"

#include <array>

namespace tnv::config {

extern const StringTable kEnglishTable;
extern const StringTable kChineseSimplifiedTable;
extern const StringTable kCzechTable;
extern const StringTable kDutchTable;
extern const StringTable kFrenchTable;
extern const StringTable kGermanTable;
extern const StringTable kGreekTable;
extern const StringTable kItalianTable;
extern const StringTable kJapaneseTable;
extern const StringTable kKoreanTable;
extern const StringTable kPolishTable;
extern const StringTable kPortugueseBrazilTable;
extern const StringTable kRussianTable;
extern const StringTable kSlovakTable;
extern const StringTable kSpanishTable;
extern const StringTable kSwedishTable;
extern const StringTable kTurkishTable;
extern const StringTable kUkrainianTable;

std::u16string_view StringTable::Find(std::uint32_t id) const {
  for (const StringEntry& entry : m_Entries)
    if (entry.m_Id == id) return entry.m_Text;
  return {};
}

// Compares the whole id: 1036, French (France), does not find the French table stored under 12.
const StringTable* StringModule::TableFor(std::uint16_t language) const {
  for (const StringTable* table : m_Tables)
    if (table->m_Language == language) return table;
  return nullptr;
}

const StringModule& ProgramStrings() {
  // Static because the module holds only a span over this array, which must outlive it.
  static const std::array<const StringTable*, 18> tables = {
      &kEnglishTable,  &kChineseSimplifiedTable, &kCzechTable,   &kDutchTable,   &kFrenchTable,
      &kGermanTable,   &kGreekTable,             &kItalianTable, &kJapaneseTable, &kKoreanTable,
      &kPolishTable,   &kPortugueseBrazilTable,  &kRussianTable, &kSlovakTable,  &kSpanishTable,
      &kSwedishTable,  &kTurkishTable,           &kUkrainianTable};
  static const StringModule module{tables};
  return module;
}

}  // namespace tnv::config
