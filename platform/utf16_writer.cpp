#include "platform/utf16_writer.h"

#include <bit>

#include "platform/text.h"

namespace tnv {
namespace {
constexpr std::size_t kFlushBytes = 1 << 16;
}

Utf16Writer& Utf16Writer::operator=(Utf16Writer&& other) noexcept {
  if (this != &other) {
    (void)Close();  // a move has no one to tell; callers that care Close first
    m_File = std::move(other.m_File);
    m_Form = other.m_Form;
    m_Pending = std::move(other.m_Pending);
    m_Error = other.m_Error;
  }
  return *this;
}

ErrorCode Utf16Writer::Open(std::u16string_view path, Form form, bool append, Utf16Writer& out) {
  platform::FileHandle file;
  const bool appendMode = append && form != Form::Binary;
  const ErrorCode rc =
      platform::OpenFile(path, appendMode ? platform::OpenMode::WriteAppend : platform::OpenMode::WriteTruncate, file);
  if (rc != 0) return rc;
  std::uint64_t size = 0;
  const bool empty = file.Size(size) != 0 || size == 0;
  out = Utf16Writer(std::move(file), form);
  if (form == Form::Text && empty) {
    out.m_Pending.push_back('\xFF');
    out.m_Pending.push_back('\xFE');
  }
  return 0;
}

ErrorCode Utf16Writer::OpenStandardOutput(Form form, bool first, Utf16Writer& out) {
  platform::FileHandle file;
  const ErrorCode rc = platform::DuplicateStandardOutput(file);
  if (rc != 0) return rc;
  out = Utf16Writer(std::move(file), form);
  if (form == Form::Text && first) out.m_Pending = "\xFF\xFE";
  return 0;
}

void Utf16Writer::Write(std::u16string_view text) {
  if (!m_File.IsOpen()) return;
  if (m_Form == Form::Utf8Text) {
    m_Pending += Utf16ToUtf8(text);
    if (m_Pending.size() >= kFlushBytes) (void)Flush();  // a failure stays in m_Error
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    // The binary form is the units as they are in memory: one copy, no
    // zero-filled growth (a job of a large walk is tens of megabytes).
    if (m_Form == Form::Binary) {
      m_Pending.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
      // A failed write stays in m_Error, which Flush and Close give later.
      if (m_Pending.size() >= kFlushBytes) (void)Flush();
      return;
    }
  }
  // Grow once per call and fill in place: the log writes millions of short lines.
  std::size_t extra = text.size() * 2;
  if (m_Form == Form::Text) {
    for (const char16_t unit : text) extra += unit == u'\n' ? 2 : 0;
  }
  std::size_t at = m_Pending.size();
  m_Pending.resize(at + extra);
  char* out = m_Pending.data();
  for (const char16_t unit : text) {
    if (unit == u'\n' && m_Form == Form::Text) {
      out[at++] = '\r';
      out[at++] = 0;
    }
    out[at++] = static_cast<char>(unit & 0xFF);
    out[at++] = static_cast<char>(unit >> 8);
  }
  if (m_Pending.size() >= kFlushBytes) (void)Flush();  // a failure stays in m_Error
}

ErrorCode Utf16Writer::Flush() {
  if (m_File.IsOpen() && !m_Pending.empty()) {
    const ErrorCode rc = m_File.Write(m_Pending.data(), m_Pending.size());
    if (rc != 0 && m_Error == 0) m_Error = rc;
    m_Pending.clear();
  }
  return m_Error;
}

ErrorCode Utf16Writer::Close() {
  if (!m_File.IsOpen()) return m_Error;
  (void)Flush();  // its failure is kept in m_Error, returned below
  const ErrorCode rc = m_File.Close();
  if (rc != 0 && m_Error == 0) m_Error = rc;
  return m_Error;
}

}  // namespace tnv
