// The helpers that spell expected log text, with the reader of log files
// (tests/support/log_file.h) that the report tests compare it with.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/log_file.h"
#include "tests/support/test_support.h"

namespace tnv::test {

// `text` with every LF written as CR LF, as the log's text form stores it.
inline std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

}  // namespace tnv::test
