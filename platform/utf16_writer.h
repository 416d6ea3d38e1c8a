// Writer for the UTF-16LE files the system writes: the argument file and the
// scanner's output in binary form (raw units, LF as given), and the operation
// log in text form (byte-order mark on a new file, every LF written as CR LF),
// as the C runtime's wide text mode writes them. A Linux user's own log is
// the same lines as UTF-8 text with LF line ends (Utf8Text), the form every
// Linux tool reads; names that are not valid UTF-8 keep their own bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace tnv {

class Utf16Writer {
 public:
  enum class Form { Binary, Text, Utf8Text };

  Utf16Writer() = default;
  Utf16Writer(platform::FileHandle file, Form form) : m_File(std::move(file)), m_Form(form) {}
  Utf16Writer(Utf16Writer&&) = default;
  Utf16Writer& operator=(Utf16Writer&& other) noexcept;
  ~Utf16Writer() { (void)Close(); }  // a destructor cannot report; callers that care Close first

  // Opens `path`: Binary always truncates; Text truncates or appends and
  // writes the byte-order mark when the file is empty after opening;
  // Utf8Text truncates or appends and never writes a byte-order mark.
  [[nodiscard]] static ErrorCode Open(std::u16string_view path, Form form, bool append, Utf16Writer& out);

  // A writer onto the process's standard output (a handle of its own, so
  // that closing the writer leaves standard output open). The Text form
  // begins with the byte-order mark when `first`: the stream's first writer.
  [[nodiscard]] static ErrorCode OpenStandardOutput(Form form, bool first, Utf16Writer& out);

  bool IsOpen() const { return m_File.IsOpen(); }
  void Write(std::u16string_view text);
  void Write(char16_t unit) { Write(std::u16string_view(&unit, 1)); }
  // The first error met by any write since opening, 0 when none.
  [[nodiscard]] ErrorCode Flush();
  [[nodiscard]] ErrorCode Close();

 private:
  platform::FileHandle m_File;
  Form m_Form = Form::Binary;
  std::string m_Pending;
  ErrorCode m_Error = 0;
};

}  // namespace tnv
