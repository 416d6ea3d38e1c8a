#include "platform/locale_format.h"

#include <windows.h>

#include <climits>

#include "platform/win32/wide.h"

namespace tnv::platform {

// LOCALE_SGROUPING lists the group sizes from the right as "3;0" (threes,
// repeated), "3;2;0" (three, then twos) or "3" (one group of three, then no
// more): a trailing 0 means "repeat the last size", its absence means stop.
// C's form repeats the last size unless a CHAR_MAX ends it.
DigitGrouping UserDigitGrouping() {
  wchar_t separator[8];
  wchar_t grouping[16];
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) == 0) return {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SGROUPING, grouping, 16) == 0) return {};
  DigitGrouping out;
  out.m_Separator = win32::FromWide(separator);
  bool repeat = false;
  for (const wchar_t* p = grouping; *p != 0;) {
    unsigned size = 0;
    while (*p >= L'0' && *p <= L'9') size = size * 10 + static_cast<unsigned>(*p++ - L'0');
    if (*p == L';') ++p;
    if (size == 0) {
      repeat = true;
      break;
    }
    out.m_Sizes.push_back(static_cast<char>(size > 127 ? 127 : size));
  }
  if (!repeat && !out.m_Sizes.empty()) out.m_Sizes.push_back(CHAR_MAX);
  if (out.m_Separator.empty() || out.m_Sizes.empty()) return {};
  return out;
}

}  // namespace tnv::platform
