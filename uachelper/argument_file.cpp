#include "uachelper/argument_file.h"

#include <algorithm>

namespace tnv {
namespace {

constexpr char16_t kQuote = u'"';
constexpr std::size_t kPath1Start = 4;
constexpr std::size_t kPath1QuoteSearch = 5;  // one past path 1's first character

std::size_t FindQuote(const char16_t* line, std::size_t from, std::size_t length) {
  for (std::size_t i = from; i < length; ++i) {
    if (line[i] == kQuote) return i;
  }
  return length;
}

}  // namespace

bool ParseCommandLine(char16_t* line, std::size_t length, CommandLine& out) {
  if (length <= kPath1QuoteSearch || line[kPath1Start] == kQuote) return false;  // no path 1
  const std::size_t close1 = FindQuote(line, kPath1QuoteSearch, length);
  if (close1 == length) return false;
  const std::size_t path2 = close1 + 3;
  if (path2 >= length || line[path2] == kQuote) return false;  // no path 2
  const std::size_t close2 = FindQuote(line, path2 + 1, length);
  if (close2 == length) return false;
  line[close1] = 0;
  line[close2] = 0;
  out.m_Letter = line[1];
  out.m_Path1 = line + kPath1Start;
  out.m_Path2 = line + path2;
  return true;
}

ArgumentFile::LineStatus ArgumentFile::ReadCommandLine(std::size_t& length) {
  // The buffer starts zeroed so that what the read left in it tells the line's
  // true extent: text up to the first NUL, then nothing but NULs.
  std::fill(std::begin(m_Line), std::end(m_Line), char16_t{0});
  if (!m_Reader.ReadLine(m_Line, kCommandLineUnits)) return LineStatus::End;
  const char16_t* const begin = m_Line;
  const char16_t* const end = begin + kCommandLineUnits;
  const char16_t* const nul = std::find(begin, end, char16_t{0});
  // A NUL unit inside the line: no text line holds one.
  if (std::any_of(nul, end, [](char16_t unit) { return unit != 0; })) return LineStatus::Malformed;
  length = static_cast<std::size_t>(nul - begin);
  if (length > 0 && m_Line[length - 1] == u'\n') return LineStatus::Ok;
  // No LF: either the file ends here, or the line does not fit the buffer.
  if (m_Reader.Peek() == Utf16Reader::kEnd) return LineStatus::Truncated;
  return LineStatus::Malformed;
}

RecordStatus ArgumentFile::ReadUserToken(std::u16string& token) {
  // "%s" skips white space, line ends included; but a line end before the
  // token means the user line is blank, and the token would be taken from the
  // next record.
  bool blankLine = false;
  for (;;) {
    const int unit = m_Reader.Get();
    if (unit == Utf16Reader::kEnd) return RecordStatus::End;
    if (!Utf16Reader::IsSpace(unit)) {
      m_Reader.Unget();
      break;
    }
    if (unit == u'\n') blankLine = true;
  }
  if (blankLine) return RecordStatus::Malformed;
  m_Reader.ScanToken(token, kUserTokenUnits - 1);
  const int next = m_Reader.Peek();
  if (next != Utf16Reader::kEnd && !Utf16Reader::IsSpace(next)) return RecordStatus::Malformed;  // too long
  if (token.find(u'\0') != std::u16string::npos) return RecordStatus::Malformed;
  // Writers put a SID's string form here ("S-1-...", or the placeholder). Any
  // other token means the user line is missing and the next record's text was
  // taken for it: the command must not run under that identity.
  if (!token.starts_with(u"S-")) return RecordStatus::Malformed;
  m_Reader.SkipLine(kUserTokenUnits - 1);
  return RecordStatus::Ok;
}

RecordStatus ArgumentFile::ReadRecordHeader(RecordHeader& out) {
  std::size_t length = 0;
  switch (ReadCommandLine(length)) {
    case LineStatus::End:
    case LineStatus::Truncated: return RecordStatus::End;
    case LineStatus::Malformed: return RecordStatus::Malformed;
    case LineStatus::Ok: break;
  }
  if (!ParseCommandLine(m_Line, length, out.m_Command)) return RecordStatus::Malformed;
  return ReadUserToken(out.m_UserToken);
}

}  // namespace tnv
