// The program's texts: one table per language, every table keyed by the same
// string ids, compiled into the program. The English table defines the ids;
// some tables lack a text (Dutch and Turkish have no "Copy Mode").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tnv::config {

struct StringEntry {
  std::uint32_t m_Id;
  std::u16string_view m_Text;
};

struct StringTable {
  std::uint16_t m_Language;  // the language id the table is stored under
  std::span<const StringEntry> m_Entries;

  // The text of `id`, empty when the table has none.
  std::u16string_view Find(std::uint32_t id) const;
};

// The tables the program holds. The value a view passes as "the program's
// module" to the text service.
struct StringModule {
  std::span<const StringTable* const> m_Tables;

  // The table stored under exactly `language`, or null.
  const StringTable* TableFor(std::uint16_t language) const;
};

// All 18 tables of the program.
const StringModule& ProgramStrings();

inline constexpr std::uint16_t kLanguageEnglish = 1033;

}  // namespace tnv::config
