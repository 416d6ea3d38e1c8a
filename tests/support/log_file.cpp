/*
 * Turns a log's raw bytes into UTF-8 lines plus notes on the form they had. The first two bytes
 * choose the path: FF FE leads to the UTF-16 split at CR LF, anything else, an empty file
 * included, to the UTF-8 split at LF. Both paths cut each line from a running start index and keep
 * an unended rest as the last line.
 */
#include "tests/support/log_file.h"

#include <string_view>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::test {

std::u16string ReadUtf16Units(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  std::u16string units;
  // An odd last byte has no partner and is dropped: 5 bytes give 2 units.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return units;
}

namespace {

// tnv's own log on Linux: UTF-8 lines, each ended by LF.
LogFileText ReadUtf8Log(const std::string& bytes) {
  LogFileText log;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    log.m_LoneLineFeed = true;
    log.m_Lines.push_back(bytes.substr(start, i - start));
    start = i + 1;
  }
  if (start < bytes.size()) {
    log.m_Lines.push_back(bytes.substr(start));
    log.m_LastLineEnded = false;
  }
  return log;
}

}  // namespace

LogFileText ReadLogFile(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  if (!(bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')) return ReadUtf8Log(bytes);
  LogFileText log;
  const std::u16string units = ReadUtf16Units(path);
  const std::u16string_view text(units);
  std::size_t start = 0;
  if (!text.empty() && text[0] == kBom) {
    log.m_Bom = true;
    start = 1;
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] != u'\n') continue;
    // A lone LF does not end the line, so start stays put and the LF remains inside the line's
    // text.
    if (i == 0 || text[i - 1] != u'\r') {
      log.m_LoneLineFeed = true;
      continue;
    }
    // The length leaves out the CR: with the mark at 0, 'a' at 1, CR at 2 and LF at 3, it is 3 - 1
    // - 1 = 1.
    log.m_Lines.push_back(Utf16ToUtf8(text.substr(start, i - 1 - start)));
    start = i + 1;
  }
  if (start < text.size()) {
    log.m_Lines.push_back(Utf16ToUtf8(text.substr(start)));
    log.m_LastLineEnded = false;
  }
  return log;
}

}  // namespace tnv::test
