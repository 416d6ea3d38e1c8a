// Reading a log file back unit by unit, without the code under test, and the
// helpers that spell expected log text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace tnv::test {

// The file's bytes as UTF-16LE units; byte-order mark and CR LF are kept.
inline std::u16string ReadUtf16Units(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return units;
}

// `text` with every LF written as CR LF, as the log's text form stores it.
inline std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

inline constexpr char16_t kBom = u'\xFEFF';

}  // namespace tnv::test
