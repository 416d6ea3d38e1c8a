/*
 * Converts between stored registry bytes and the text a user reads or types. TypeName and
 * FormatData serve output, where the type number decides how the bytes are read; ParseDword serves
 * input and accepts a number only if it fits 32 bits.
 */
#include "tools/tnvreg/value_text.h"

#include "platform/registry.h"
#include "platform/text.h"

namespace tnv::tnvreg {
namespace {

// The first byte is the lowest: the bytes 0x10, 0x27 give 0x2710. Data shorter than `bytes` counts
// as having zeros at the top, and extra data is ignored.
std::uint64_t LittleEndian(const std::vector<std::uint8_t>& data, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes && i < data.size(); ++i) value |= static_cast<std::uint64_t>(data[i]) << (8 * i);
  return value;
}

std::u16string Units(const std::vector<std::uint8_t>& data) {
  std::u16string text;
  // The i + 1 test drops an odd last byte rather than reading past the end.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  return text;
}

}  // namespace

std::string TypeName(std::uint32_t type) {
  switch (type) {
    case platform::kRegNone: return "REG_NONE";
    case platform::kRegSz: return "REG_SZ";
    case platform::kRegExpandSz: return "REG_EXPAND_SZ";
    case platform::kRegBinary: return "REG_BINARY";
    case platform::kRegDword: return "REG_DWORD";
    case platform::kRegMultiSz: return "REG_MULTI_SZ";
    case platform::kRegQword: return "REG_QWORD";
    default: return "REG_TYPE_" + std::to_string(type);
  }
}

std::u16string FormatData(std::uint32_t type, const std::vector<std::uint8_t>& data) {
  std::u16string out;
  switch (type) {
    case platform::kRegDword:
    case platform::kRegQword:
      out = u"0x";
      AppendHex(out, LittleEndian(data, type == platform::kRegDword ? 4 : 8));
      return out;
    case platform::kRegSz:
    case platform::kRegExpandSz: {
      const std::u16string text = Units(data);
      // Without a terminator find gives npos and the whole text is kept.
      return text.substr(0, text.find(u'\0'));
    }
    case platform::kRegMultiSz: {
      // reg.exe separates the strings with a literal \0.
      std::u16string text = Units(data);
      while (!text.empty() && text.back() == u'\0') text.pop_back();
      // With the closing terminators gone, each null left separates strings: a, null, b, null,
      // null shows as a\0b.
      for (char16_t c : text) {
        if (c == u'\0') out += u"\\0";
        else out.push_back(c);
      }
      return out;
    }
    default:
      for (std::uint8_t byte : data) AppendHex(out, byte, 2, true);
      return out;
  }
}

bool ParseDword(std::u16string_view text, std::uint32_t& value) {
  unsigned base = 10;
  // A bare 0x is not long enough, stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint64_t result = 0;
  for (char16_t c : text) {
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = static_cast<unsigned>(c - u'0');
    else if (base == 16 && AsciiLower(c) >= u'a' && AsciiLower(c) <= u'f') digit = static_cast<unsigned>(AsciiLower(c) - u'a' + 10);
    else return false;
    result = result * base + digit;
    // Tested after each digit, so `result` is at most 0xFFFFFFFF before the next step and the
    // 64-bit product cannot overflow.
    if (result > 0xFFFFFFFFull) return false;
  }
  value = static_cast<std::uint32_t>(result);
  return true;
}

}  // namespace tnv::tnvreg
