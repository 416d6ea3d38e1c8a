/*
 * Writes a count for display: the number is first cut down to a unit that suits its size, then its
 * digits are grouped by the locale's rules. Divisions round down.
 */
#include "report/format_count.h"

#include <climits>

#include "platform/text.h"

namespace tnv {
namespace {

constexpr std::uint64_t kMebi = std::uint64_t{1} << 20;
constexpr std::uint64_t kGibi = std::uint64_t{1} << 30;
constexpr std::uint64_t kTebi = std::uint64_t{1} << 40;

}  // namespace

std::u16string GroupDigits(std::uint64_t value, const platform::DigitGrouping& grouping) {
  std::u16string digits;
  AppendDecimal(digits, value);
  if (grouping.m_Separator.empty() || grouping.m_Sizes.empty()) return digits;

  // Cut groups off from the right, as localeconv's grouping describes them.
  std::u16string out;
  std::size_t end = digits.size();
  std::size_t sizeIndex = 0;
  std::size_t groupSize = 0;
  while (end > 0) {
    // Once the sizes run out, the last one repeats: with the single size 3, 1234567 loses 567,
    // then 234, and ends as 1,234,567.
    if (sizeIndex < grouping.m_Sizes.size()) {
      const auto size = static_cast<unsigned char>(grouping.m_Sizes[sizeIndex++]);
      if (size == 0 || size == CHAR_MAX) groupSize = 0;
      else groupSize = size;
    }
    // No (further) grouping: the rest of the digits stay together.
    if (groupSize == 0 || groupSize >= end) {
      // A group that would take exactly the remaining digits ends here too, so no separator leads
      // the number.
      out.insert(0, digits, 0, end);
      break;
    }
    out.insert(0, digits, end - groupSize, groupSize);
    out.insert(0, grouping.m_Separator);
    end -= groupSize;
  }
  return out;
}

std::u16string FormatCount(std::uint64_t n, const platform::DigitGrouping& grouping) {
  // 1048575 is still written in full; 1048576 becomes `1 m`.
  if (n < kMebi) return GroupDigits(n, grouping);
  std::u16string out;
  if (n < kGibi) {
    out = GroupDigits(n / kMebi, grouping);
    out += u" m";
  } else if (n < kTebi) {
    // Whole gibibytes are taken before the conversion, so 5.5 GiB counts as 5 * 1024 = 5120 m.
    out = GroupDigits(n / kGibi * 1024, grouping);
    out += u" m";
  } else {
    out = GroupDigits(n / kGibi, grouping);
    out += u" g";
  }
  return out;
}

std::u16string FormatCount(std::uint64_t n) { return FormatCount(n, platform::UserDigitGrouping()); }

}  // namespace tnv
