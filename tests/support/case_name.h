// Readable names for the cases of a value-parameterised table. CTest lists
// every case under its name, so a name must say what the case is, stay the
// same from build to build, and hold only what GoogleTest accepts (letters,
// digits and '_'). The row number comes first and keeps names unique even
// where two rows spell alike ("C:\a" and "C:a").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tnv::test {

namespace case_name_detail {

// `digits` is 4 for a UTF-16 unit (written U00E4), 2 for a byte (xE4).
inline void AppendUnit(std::string& out, std::uint32_t unit, bool& gap, int digits) {
  const bool alnum = (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
                     (unit >= u'A' && unit <= u'Z');
  if (alnum) {
    if (gap && !out.empty() && out.back() != '_') out += '_';
    gap = false;
    out += static_cast<char>(unit);
    return;
  }
  if (unit < 0x80) {  // punctuation and spaces separate words
    gap = true;
    return;
  }
  // Any other character as its code, so that "Äpfel" and "äpfel" differ.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (!out.empty() && out.back() != '_') out += '_';
  out += digits == 4 ? 'U' : 'x';
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
  gap = true;
}

// A long text (a path of 300 characters) keeps its start: the row number
// already makes the name unique.
inline void Shorten(std::string& out, std::size_t start) {
  constexpr std::size_t kMaxPart = 40;
  if (out.size() - start > kMaxPart) {
    out.resize(start + kMaxPart);
    if (out.back() != '_') out += '_';
    out += "etc";
  }
}

// A text of punctuation only ("..", "\\") is spelt out, so that it does
// not vanish from the name; an empty text is "empty".
template <typename Text>
void AppendPunctuation(std::string& out, const Text& text) {
  if (text.empty()) {
    out += "empty";
    return;
  }
  static constexpr const char* kNames[][2] = {{".", "dot"}, {"/", "slash"},   {"\\", "backslash"}, {":", "colon"},
                                              {" ", "space"}, {"?", "question"}, {"*", "star"},     {"-", "dash"}};
  bool first = true;
  for (const auto unit : text) {
    if (!first) out += '_';
    first = false;
    const char* name = nullptr;
    for (const auto& pair : kNames)
      if (static_cast<std::uint32_t>(unit) == static_cast<unsigned char>(pair[0][0])) name = pair[1];
    out += name != nullptr ? name : "mark";
  }
}

inline void AppendPart(std::string& out, std::u16string_view text) {
  out += '_';
  bool gap = false;
  const std::size_t start = out.size();
  for (const char16_t unit : text) AppendUnit(out, unit, gap, 4);
  if (out.size() == start) AppendPunctuation(out, text);
  Shorten(out, start);
}

inline void AppendPart(std::string& out, std::string_view text) {
  out += '_';
  bool gap = false;
  const std::size_t start = out.size();
  for (const char byte : text) AppendUnit(out, static_cast<unsigned char>(byte), gap, 2);
  if (out.size() == start) AppendPunctuation(out, text);
  Shorten(out, start);
}

inline void AppendPart(std::string& out, const char* text) {
  AppendPart(out, text == nullptr ? std::string_view("none") : std::string_view(text));
}
inline void AppendPart(std::string& out, const char16_t* text) {
  if (text == nullptr) {
    AppendPart(out, std::string_view("none"));
  } else {
    AppendPart(out, std::u16string_view(text));
  }
}
inline void AppendPart(std::string& out, const std::string& text) { AppendPart(out, std::string_view(text)); }
inline void AppendPart(std::string& out, const std::u16string& text) { AppendPart(out, std::u16string_view(text)); }
inline void AppendPart(std::string& out, bool value) { out += value ? "_yes" : "_no"; }

template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
void AppendPart(std::string& out, Number value) {
  out += '_';
  if constexpr (std::is_signed_v<Number>) {
    if (value < 0) {
      out += "minus";
      out += std::to_string(0 - static_cast<std::uintmax_t>(value));
      return;
    }
  }
  out += std::to_string(static_cast<std::uintmax_t>(value));
}

}  // namespace case_name_detail

// "<row>_<part>_<part>...": each text part keeps its ASCII letters and
// digits, a run of other ASCII characters becomes one '_', any other
// character its code (U00E4); numbers in decimal, flags as yes or no.
template <typename... Parts>
std::string CaseName(std::size_t row, const Parts&... parts) {
  // Padded by an insert: "0" + std::to_string() draws a false -Wrestrict
  // from GCC 12 at -O3.
  std::string out = std::to_string(row);
  if (row < 10) out.insert(out.begin(), '0');
  (case_name_detail::AppendPart(out, parts), ...);
  return out;
}

}  // namespace tnv::test
