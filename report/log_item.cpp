// The item lines of the operation log, plain and JSON.
#include <mutex>

#include "report/operation_log.h"

namespace tnv {
namespace {

// Longest escaped path of a JSON record, and longest message text.
constexpr std::size_t kMaxJsonPath = 8192;
constexpr std::size_t kMaxJsonMessage = 259;

// Two containers of one driver may share the log; a line must reach the file
// in one piece.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

// The format with the path in place of its "%s" and "%%" as "%".
std::u16string ExpandFormat(std::u16string_view format, std::u16string_view path) {
  std::u16string out;
  out.reserve(format.size() + path.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u's') {
        out += path;
        ++i;
        continue;
      }
      if (format[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// Appends `text` as the inside of a JSON string, at most `limit` units of
// output. Windows paths need only their backslashes doubled; a Linux name may
// also hold quotes and control characters, which are escaped too, so that a
// file name can never end its string early and forge fields or records. An
// escape is never cut in half.
void AppendJsonString(std::u16string& out, std::u16string_view text, std::size_t limit) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::size_t written = 0;
  for (const char16_t c : text) {
    char16_t escaped[6];
    std::size_t n = 0;
    if (c == u'\\' || c == u'"') {
      escaped[n++] = u'\\';
      escaped[n++] = c;
    } else if (c < 0x20) {
      for (const char16_t e : {u'\\', u'u', u'0', u'0', kHex[c >> 4], kHex[c & 0xF]}) escaped[n++] = e;
    } else {
      escaped[n++] = c;
    }
    if (written + n > limit) break;
    out.append(escaped, n);
    written += n;
  }
}

std::u16string JsonRecord(std::u16string_view format, std::u16string_view path) {
  std::u16string record = u"{\"op\":\"";
  if (!format.empty() && format.front() == u'\'') {
    // The message: op is the apostrophe, ty the text without it and its LF.
    std::u16string_view message = format.substr(1);
    if (!message.empty()) message.remove_suffix(1);
    record += u'\'';
    record += u"\",\"er\":0,\"ty\":\"";
    AppendJsonString(record, message, kMaxJsonMessage);
  } else {
    record += format.size() > 0 ? format[0] : u' ';
    record += u"\",\"er\":0,\"ty\":\"";
    record += format.size() > 1 ? format[1] : u' ';
  }
  record += u"\",\"pa\":\"";
  AppendJsonString(record, path, kMaxJsonPath);
  record += u"\"}";
  return record;
}

}  // namespace

void LogItem(Utf16Writer* log, bool& firstJsonLine, std::u16string_view format, std::u16string_view path,
             std::uint32_t flags, std::uint32_t level) {
  if (level < (flags & kLogThresholdBits) || log == nullptr || !log->IsOpen()) return;
  if ((flags & kLogJsonBit) == 0) {
    const std::u16string line = ExpandFormat(format, path);
    const std::lock_guard<std::mutex> guard(LogLock());
    log->Write(line);
    return;
  }
  std::u16string text;
  if (firstJsonLine) text = u",\n";
  firstJsonLine = true;
  text += JsonRecord(format, path);
  const std::lock_guard<std::mutex> guard(LogLock());
  log->Write(text);
}

}  // namespace tnv
