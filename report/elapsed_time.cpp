/*
 * Turns two calendar times into 100-nanosecond ticks and writes their difference as text. Working
 * through a day count since 1601 makes month ends, leap years and midnight need no special
 * handling in the subtraction.
 */
#include "report/elapsed_time.h"

#include "platform/text.h"

namespace tnv {
namespace {

constexpr std::uint64_t kTicksPerMillisecond = 10000;
constexpr std::uint64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
constexpr std::uint64_t kTicksPerDay = 86400 * kTicksPerSecond;

// Days from 1601-01-01 to the given proleptic Gregorian date (Howard
// Hinnant's days-from-civil, shifted to the file-time epoch).
std::int64_t DaysSince1601(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Years are counted from March, so that the leap day falls at the end: January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // March gives 0 and February 11; the 153/5 slope yields the days before each month, such as 31
  // for April.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 1601-01-01 becomes year 1600, era 4, day 306: 584388 + 306 - 719468 = -134774, which the shift
  // below brings to 0.
  const std::int64_t daysSince1970 = era * 146097 + dayOfEra - 719468;
  return daysSince1970 + 134774;  // 1601-01-01 to 1970-01-01
}

}  // namespace

std::uint64_t FileTimeOf(const platform::SystemTime& time) {
  const std::int64_t days = DaysSince1601(time.m_Year, time.m_Month, time.m_Day);
  // Dates before 1601, an all-zero time among them, count as 0 instead of wrapping round.
  if (days < 0) return 0;
  return static_cast<std::uint64_t>(days) * kTicksPerDay +
         (std::uint64_t{time.m_Hour} * 3600 + std::uint64_t{time.m_Minute} * 60 + time.m_Second) * kTicksPerSecond +
         std::uint64_t{time.m_Milliseconds} * kTicksPerMillisecond;
}

std::u16string FormatElapsed(const platform::SystemTime& begin, const platform::SystemTime& end) {
  const std::uint64_t from = FileTimeOf(begin);
  const std::uint64_t to = FileTimeOf(end);
  const std::uint64_t ticks = to > from ? to - from : 0;
  const std::uint64_t days = ticks / kTicksPerDay;
  // For 90123004 ms in all, one day is taken off and 3723004 ms remain, giving `1d 01:02:03.004`.
  std::uint64_t ms = ticks % kTicksPerDay / kTicksPerMillisecond;
  const std::uint64_t hours = ms / 3600000;
  ms %= 3600000;
  const std::uint64_t minutes = ms / 60000;
  ms %= 60000;
  const std::uint64_t seconds = ms / 1000;
  ms %= 1000;

  std::u16string out;
  if (days > 0) {
    AppendDecimal(out, days);
    out += u"d ";
  }
  AppendDecimal(out, hours, 2, u'0');
  out += u':';
  AppendDecimal(out, minutes, 2, u'0');
  out += u':';
  AppendDecimal(out, seconds, 2, u'0');
  out += u'.';
  AppendDecimal(out, ms, 3, u'0');
  return out;
}

}  // namespace tnv
