// How the user's locale groups the digits of a number: the thousands
// separator and the group sizes. The report's numbers follow it.
#pragma once

#include <string>

namespace tnv::platform {

struct DigitGrouping {
  // The separator between groups; empty means no grouping at all.
  std::u16string m_Separator;
  // Group sizes from the right, one per char as C's localeconv gives them
  // ("\3" for thousands, "\3\2" for the Indian lakh form): the last size
  // repeats; a size of 0 or CHAR_MAX ends the grouping.
  std::string m_Sizes;
};

// The grouping of the user's default locale (on Linux the locale that
// LC_ALL, LC_NUMERIC or LANG name); none when that locale is not available.
DigitGrouping UserDigitGrouping();

}  // namespace tnv::platform
