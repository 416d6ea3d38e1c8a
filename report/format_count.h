// The numbers of the statistics report: digit grouping by the user's locale,
// and large counts shortened to mebi or gibi units so that they fit a column.
#pragma once

#include <cstdint>
#include <string>

#include "platform/locale_format.h"

namespace tnv {

// n below 2^20: n itself. Up to below 2^30: n / 2^20 and " m". Up to below
// 2^40: n / 2^30 * 1024 and " m" (whole gibibytes only, so 1.5 * 2^30 gives
// "1024 m"). From 2^40 on: n / 2^30 and " g". The digits are grouped as
// `grouping` says.
std::u16string FormatCount(std::uint64_t n, const platform::DigitGrouping& grouping);

// The same with the user's locale.
std::u16string FormatCount(std::uint64_t n);

// `value` in decimal with its digits grouped (no unit).
std::u16string GroupDigits(std::uint64_t value, const platform::DigitGrouping& grouping);

}  // namespace tnv
