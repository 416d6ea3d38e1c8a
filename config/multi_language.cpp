/*
 * Translates marker texts by parsing the id, choosing one string table and copying the string into
 * a single static buffer. TranslateText returns a view of that buffer, so a later translation,
 * even by another instance, overwrites the earlier result. No lock guards it, so calls must not
 * overlap.
 */
#include "config/multi_language.h"

#include <algorithm>
#include <array>

#include "platform/last_error.h"
#include "platform/text.h"

namespace tnv::config {
namespace {

constexpr ErrorCode kErrResourceNameNotFound = 1814;

std::array<char16_t, kSharedTextUnits> g_SharedText{};

// Keeps the low 10 bits, the primary language: 2052 (0x804) becomes 4.
std::uint16_t PrimaryLanguage(std::uint16_t language) { return static_cast<std::uint16_t>(language & 0x3FF); }

// Step by step as resource lookup goes: exact, primary with neutral
// sublanguage, neutral, then the default choice (English).
const StringTable* MatchTable(const StringModule& module, std::uint16_t language) {
  if (const StringTable* table = module.TableFor(language)) return table;
  if (const StringTable* table = module.TableFor(PrimaryLanguage(language))) return table;
  if (const StringTable* table = module.TableFor(0)) return table;
  return module.TableFor(kLanguageEnglish);
}

}  // namespace

bool IsTextMarker(std::u16string_view text) {
  return text.size() >= kMarkerPrefix.size() && EqualsAsciiNoCase(text.substr(0, kMarkerPrefix.size()), kMarkerPrefix);
}

std::uint32_t MarkerId(std::u16string_view text) {
  std::uint32_t id = 0;
  for (std::size_t i = kMarkerPrefix.size(); i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    id = id * 10 + static_cast<std::uint32_t>(text[i] - u'0');
    // Stopping here also keeps the arithmetic in range: id was at most 0xFFFFF before this digit,
    // so it cannot exceed 10485759.
    if (id >= 0x100000) break;  // beyond any string id; the load refuses it
  }
  return id;
}

std::size_t LoadLanguageString(const StringModule& module, std::uint32_t id, std::uint16_t language) {
  // String resources come in blocks of 16 numbered id / 16 + 1; from id 0xFFFF0 on that number no
  // longer fits 16 bits.
  if (id + 16 >= 0x100000) {
    platform::SetLastError(kErrResourceNameNotFound);
    return 0;
  }
  const StringTable* table = MatchTable(module, language);
  if (table == nullptr) return 0;
  const std::u16string_view text = table->Find(id);
  if (text.empty()) return 0;
  // Leaves room for the NUL: a 300-unit string is cut to 259.
  const std::size_t length = std::min(text.size(), kSharedTextUnits - 1);
  std::copy_n(text.begin(), length, g_SharedText.begin());
  g_SharedText[length] = u'\0';
  return length;
}

std::u16string_view SharedText() {
  return std::u16string_view(g_SharedText.data(), BoundedLength(g_SharedText.data(), kSharedTextUnits));
}

std::u16string_view CMultiLanguage::TranslateText(std::u16string_view text) const {
  if (!IsTextMarker(text)) return text;
  const std::uint32_t id = MarkerId(text);
  // MatchTable settles on one table and looks no further when that table lacks the id, hence the
  // second load from English.
  if (LoadLanguageString(*m_Module, id, m_Language) == 0 &&
      LoadLanguageString(*m_Module, id, kLanguageEnglish) == 0)
    g_SharedText[0] = u'\0';  // no table knows the id: a defined, empty text
  return SharedText();
}

CMultiLanguage& MultiLanguage() {
  static CMultiLanguage instance;
  return instance;
}

}  // namespace tnv::config
