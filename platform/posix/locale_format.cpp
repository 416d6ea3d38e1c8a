#include "platform/locale_format.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

#include "platform/text.h"

namespace tnv::platform {
namespace {

// Bytes that were not valid UTF-8 come out of the conversion as escaped
// surrogates U+DC80..U+DCFF.
bool HasEscapedBytes(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (unit >= 0xDC80 && unit <= 0xDCFF) return true;
  }
  return false;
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
  if (separator != nullptr && grouping != nullptr) {
    out.m_Separator = Utf8ToUtf16(separator);
    out.m_Sizes = grouping;
  }
  ::freelocale(user);
  // A separator in a legacy 8-bit character set is not UTF-8; rather than
  // guess its character, the digits stay plain (the documented fallback).
  if (out.m_Separator.empty() || out.m_Sizes.empty() || HasEscapedBytes(out.m_Separator)) return {};
  return out;
}

}  // namespace tnv::platform
