// The envelope of the argument file: each record is a command line
//
//   -<letter> "<path 1>" "<path 2>"
//
// read by fixed positions, and a user line holding one token (the SID of the
// user the command runs for). Multi-item commands follow with a body, which
// their drivers read from the same reader.
#pragma once

#include <cstddef>
#include <string>

#include "platform/utf16_reader.h"

namespace tnv {

// The command line buffer: the line, its LF and the terminating NUL fit.
inline constexpr std::size_t kCommandLineUnits = 8192;
// The user token buffer, terminator included.
inline constexpr std::size_t kUserTokenUnits = 260;

struct CommandLine {
  char16_t m_Letter = 0;
  const char16_t* m_Path1 = nullptr;  // NUL-terminated, inside the line
  const char16_t* m_Path2 = nullptr;
};

// Splits a command line of `length` units in place: the closing quote of
// path 1 is the first double quote at position 5 or later, path 2 starts three
// positions after it and closes at the next double quote after its first
// character; both closing quotes become NULs. False when the line does not
// have two closing quotes or a path is empty.
bool ParseCommandLine(char16_t* line, std::size_t length, CommandLine& out);

enum class RecordStatus {
  Ok,
  End,        // no further record, or the file ends inside this one
  Malformed,  // the record breaks the format; nothing more may be trusted
};

struct RecordHeader {
  CommandLine m_Command;
  std::u16string m_UserToken;
};

class ArgumentFile {
 public:
  explicit ArgumentFile(Utf16Reader reader) : m_Reader(std::move(reader)) {}
  ArgumentFile(const ArgumentFile&) = delete;
  ArgumentFile& operator=(const ArgumentFile&) = delete;

  // Reads the next command line and user line; the paths point into this
  // object's line buffer and stay valid until the next call.
  [[nodiscard]] RecordStatus ReadRecordHeader(RecordHeader& out);

  bool Eof() const { return m_Reader.Eof(); }
  // Whether no unit is left to read (which sets Eof).
  bool AtEnd() { return m_Reader.Peek() == Utf16Reader::kEnd; }
  Utf16Reader& Reader() { return m_Reader; }

 private:
  enum class LineStatus { Ok, End, Truncated, Malformed };
  [[nodiscard]] LineStatus ReadCommandLine(std::size_t& length);
  [[nodiscard]] RecordStatus ReadUserToken(std::u16string& token);

  Utf16Reader m_Reader;
  char16_t m_Line[kCommandLineUnits];
};

}  // namespace tnv
