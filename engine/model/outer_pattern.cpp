#include "engine/model/outer_pattern.h"

#include <tre/tre.h>

#include <string>

namespace tnv {
namespace {

// TRE's wide interface takes wchar_t, which is 32 bits on Linux: surrogate
// pairs become one code point; a unit that is not part of a pair (the
// escaped bytes of Linux names among them) is passed as it is.
std::wstring ToWide(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if constexpr (sizeof(wchar_t) == 2) {
      out.push_back(static_cast<wchar_t>(unit));
    } else {
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        const char32_t low = text[++i];
        out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      } else {
        out.push_back(static_cast<wchar_t>(unit));
      }
    }
  }
  return out;
}

}  // namespace

struct OuterPattern::Compiled {
  regex_t m_Regex{};
};

void OuterPattern::Free::operator()(Compiled* compiled) const noexcept {
  tre_regfree(&compiled->m_Regex);
  delete compiled;
}

OuterPattern::OuterPattern() = default;
OuterPattern::~OuterPattern() = default;
OuterPattern::OuterPattern(OuterPattern&&) noexcept = default;
OuterPattern& OuterPattern::operator=(OuterPattern&&) noexcept = default;

bool OuterPattern::Compile(std::u16string_view text, OuterPattern& out) {
  out.m_Compiled.reset();
  const std::wstring wide = ToWide(text);
  auto compiled = std::make_unique<Compiled>();
  // The length form, so that a unit of value 0 inside the text is no end.
  if (tre_regwncomp(&compiled->m_Regex, wide.c_str(), wide.size(), REG_EXTENDED | REG_ICASE) != REG_OK) return false;
  out.m_Compiled.reset(compiled.release());
  return true;
}

bool OuterPattern::Matches(std::u16string_view path) const {
  if (!m_Compiled) return false;
  const std::wstring wide = ToWide(path);
  return tre_regwnexec(&m_Compiled->m_Regex, wide.c_str(), wide.size(), 0, nullptr, 0) == REG_OK;
}

}  // namespace tnv
