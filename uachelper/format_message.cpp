/*
 * Expands the format in a single pass from left to right. Inserts go straight to the output and
 * are not scanned again, so a '%' inside an inserted path stays as it is.
 */
#include "uachelper/format_message.h"

namespace tnv {
namespace {

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}  // namespace

ErrorCode FormatMessageString(std::u16string_view format, std::span<const std::u16string_view> inserts,
                              std::u16string& out) {
  // Cleared before the format is read, so neither the format nor an insert may be a view into this
  // string.
  out.clear();
  std::size_t i = 0;
  while (i < format.size()) {
    const char16_t unit = format[i++];
    if (unit != u'%') {
      out.push_back(unit);
      continue;
    }
    if (i == format.size()) break;  // a lone '%' at the end gives nothing
    const char16_t code = format[i++];
    // Tested before the digit case, so the number below is at least 1 and the index number - 1
    // cannot wrap.
    if (code == u'0') return kErrSuccess;
    if (IsDigit(code)) {
      std::size_t number = static_cast<std::size_t>(code - u'0');
      // Takes two digits at most: "%123" is insert 12 followed by the character '3'.
      if (i < format.size() && IsDigit(format[i])) number = number * 10 + static_cast<std::size_t>(format[i++] - u'0');
      if (number > inserts.size()) {
        out.clear();
        return kErrInvalidParameter;
      }
      // "!s!", "!ls!", ...: the inserts are strings whatever the format asks.
      if (i < format.size() && format[i] == u'!') {
        const std::size_t close = format.find(u'!', i + 1);
        // Without a closing '!' nothing is skipped: "%1!s" gives the insert and then "!s".
        if (close != std::u16string_view::npos) i = close + 1;
      }
      out += inserts[number - 1];
      continue;
    }
    switch (code) {
      case u'n': out += u"\r\n"; break;
      case u'r': out.push_back(u'\r'); break;
      case u't': out.push_back(u'\t'); break;
      default: out.push_back(code); break;  // "%%", "%.", "%!", "% " and any other character
    }
  }
  return kErrSuccess;
}

}  // namespace tnv
