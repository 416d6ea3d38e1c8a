// The text service: text markers ("#MLG#<id>") in dialog templates, page
// titles and captions are replaced by the string of that id in the language
// chosen at start-up.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/string_tables.h"

namespace tnv::config {

inline constexpr std::size_t kSharedTextUnits = 260;
inline constexpr std::u16string_view kMarkerPrefix = u"#MLG#";

// True when `text` starts with "#MLG#" in any case.
bool IsTextMarker(std::u16string_view text);
// The decimal id right after the prefix (0 when no digit follows).
std::uint32_t MarkerId(std::u16string_view text);

// Copies string `id` of `language` into the shared text buffer and returns
// its length (0 when there is none; then the buffer is not written). The
// table is chosen as resource lookup chooses it: the exact language, then its
// primary language with neutral sublanguage (1036 finds the table under 12),
// then the neutral table, then English, the program's default.
std::size_t LoadLanguageString(const StringModule& module, std::uint32_t id, std::uint16_t language);

// The shared buffer every load writes (NUL-terminated, at most 259 units).
std::u16string_view SharedText();

class CMultiLanguage {
 public:
  CMultiLanguage() = default;
  virtual ~CMultiLanguage() = default;

  // The buffer holding the translated string when `text` is a marker, else
  // `text`. A string missing in the current language is taken from English;
  // an id no table knows gives an empty text.
  std::u16string_view TranslateText(std::u16string_view text) const;

  std::uint16_t Language() const { return m_Language; }
  void SetLanguage(std::uint16_t language) { m_Language = language; }
  const StringModule& Module() const { return *m_Module; }

 private:
  std::uint16_t m_Language = kLanguageEnglish;
  const StringModule* m_Module = &ProgramStrings();
};

// The process-wide instance.
CMultiLanguage& MultiLanguage();

}  // namespace tnv::config
