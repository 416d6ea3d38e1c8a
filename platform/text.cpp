/*
 * Converts between bytes and UTF-16 without losing invalid input, and adds ASCII-only comparison
 * and number formatting on UTF-16 strings. Both conversions copy a leading ASCII run first and go
 * unit by unit from the first other one. Decoding leans on ValidSequence to tell real characters
 * from bytes to escape, and encoding must undo exactly those escapes. The Append functions add to
 * the caller's string and never clear it.
 */
#include "platform/text.h"

#include <algorithm>

namespace tnv {
namespace {

// Added to the byte itself, not to its low bits: 0xE9 becomes U+DCE9. ASCII bytes are always
// valid, so escapes never fall below U+DC80.
constexpr char32_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry the bytes 0x80..0xFF

// Length of the valid UTF-8 sequence at `p`, or 0 when it is not one.
std::size_t ValidSequence(const unsigned char* p, std::size_t left, char32_t& cp) {
  // The caller must have at least one byte left; `left` is checked only once the lead byte has
  // given the length.
  const unsigned char b0 = p[0];
  if (b0 < 0x80) { cp = b0; return 1; }
  std::size_t n;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; min = 0x10000; }
  else return 0;
  if (left < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80, and would otherwise come
  // back as the single byte 00.
  if (cp < min || cp > 0x10FFFF) return 0;
  // Encoded surrogates are not valid UTF-8; escaping their bytes keeps them
  // distinct from the escape range on the way back.
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

void PutUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Names are ASCII far more often than not: the leading ASCII run is
  // widened in place, without a check of room per unit.
  std::size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  std::u16string out(i, u'\0');
  for (std::size_t k = 0; k < i; ++k) out[k] = static_cast<char16_t>(p[k]);
  if (i == n) return out;
  // Enough for the whole result, as no byte yields more than one unit: a four-byte sequence gives
  // two.
  out.reserve(n);
  while (i < n) {
    if (p[i] < 0x80) {  // the common case, kept tight
      out.push_back(static_cast<char16_t>(p[i++]));
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = ValidSequence(p + i, n - i, cp);
    if (len == 0) {
      // Only one byte is escaped before decoding is tried again at the next, so a broken sequence
      // cannot swallow what follows: E2 82 41 gives U+DCE2, U+DC82 and "A".
      out.push_back(static_cast<char16_t>(kEscapeBase + p[i]));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  const std::size_t n = text.size();
  // The leading ASCII run, narrowed in place (see Utf8ToUtf16).
  std::size_t ascii = 0;
  while (ascii < n && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  for (std::size_t k = 0; k < ascii; ++k) out[k] = static_cast<char>(text[k]);
  if (ascii == n) return out;
  out.reserve(n + n / 2);
  for (std::size_t i = ascii; i < n; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Pairs are tested before escapes because a low half may itself lie in U+DC80..U+DCFF: D83D
      // DC80 is U+1F480, not a stray unit and the byte 0x80.
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      PutUtf8(out, cp);
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(static_cast<char>(c - kEscapeBase));
    } else {
      PutUtf8(out, c);
    }
  }
  return out;
}

bool HasUnpairedSurrogate(std::u16string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a pair
      continue;
    }
    if (c >= 0xDC80 && c <= 0xDCFF) continue;  // an escaped byte
    return true;
  }
  return false;
}

std::u16string AsciiLowerCopy(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::size_t FindAsciiNoCase(std::u16string_view haystack, std::u16string_view needle) {
  // An empty needle is found at 0, even in an empty haystack.
  if (needle.empty()) return 0;
  if (needle.size() > haystack.size()) return std::u16string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (EqualsAsciiNoCase(haystack.substr(i, needle.size()), needle)) return i;
  }
  return std::u16string_view::npos;
}

void AppendHex(std::u16string& out, std::uint64_t value, int minWidth, bool upper) {
  // Sixteen digits of four bits hold any 64-bit value. They are produced lowest first and appended
  // in reverse; the do loop makes zero give "0".
  char16_t digits[16];
  int count = 0;
  const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[count++] = static_cast<char16_t>(table[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  // The width is a minimum and cuts nothing: 0x1A2 gives "0001a2" at width 6 and "1a2" at width 2.
  for (int i = count; i < minWidth; ++i) out.push_back(u'0');
  while (count > 0) out.push_back(digits[--count]);
}

void AppendDecimal(std::u16string& out, std::uint64_t value, int minWidth, char16_t pad) {
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
  char16_t digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < minWidth; ++i) out.push_back(pad);
  while (count > 0) out.push_back(digits[--count]);
}

void AppendSignedDecimal(std::u16string& out, std::int64_t value) {
  if (value < 0) {
    out.push_back(u'-');
    // Negating the lowest int64 directly would overflow. Adding 1 first keeps the negation in
    // range, and the 1 is given back in unsigned arithmetic.
    AppendDecimal(out, static_cast<std::uint64_t>(-(value + 1)) + 1);
  } else {
    AppendDecimal(out, static_cast<std::uint64_t>(value));
  }
}

void AppendAscii(std::u16string& out, std::string_view ascii) {
  // Without the step through unsigned char, a byte such as 0xE9 would become FFE9 where char is
  // signed.
  for (char c : ascii) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

std::size_t BoundedLength(const char16_t* text, std::size_t capacity) {
  // Gives `capacity` when there is no NUL, and never reads past it.
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return n;
}

}  // namespace tnv
