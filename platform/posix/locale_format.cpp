#include "platform/locale_format.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/text.h"

namespace tnv::platform {
namespace {

bool IsAscii(const char* text) {
  for (; *text != '\0'; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

}  // namespace

DigitGrouping UserDigitGrouping() {
  // A locale object of our own: the process-wide locale is never switched,
  // so worker threads that format text meanwhile are not disturbed.
  const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return {};
  DigitGrouping out;
  const char* separator = ::nl_langinfo_l(THOUSEP, user);
  const char* grouping = ::nl_langinfo_l(GROUPING, user);
  const char* codeset = ::nl_langinfo_l(CODESET, user);
  const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  // A separator in a legacy character set other than ASCII cannot be
  // converted without a converter; plain digits are the documented fallback.
  if (separator != nullptr && grouping != nullptr && (utf8 || IsAscii(separator))) {
    out.m_Separator = Utf8ToUtf16(separator);
    out.m_Sizes = grouping;
  }
  ::freelocale(user);
  if (out.m_Separator.empty() || out.m_Sizes.empty()) return {};
  return out;
}

}  // namespace tnv::platform
