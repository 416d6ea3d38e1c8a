/*
 * Takes one reading of the real-time clock and splits it into calendar fields, in UTC or in local
 * time as the caller's flag says.
 */
#include "platform/local_time.h"

#include <time.h>

namespace tnv::platform {

namespace {

SystemTime TimeNow(bool utc) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  // The same reading supplies the seconds and the milliseconds, so they cannot disagree across a
  // second's boundary.
  const time_t seconds = now.tv_sec;
  if (utc) ::gmtime_r(&seconds, &local);
  else ::localtime_r(&seconds, &local);
  SystemTime out;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  out.m_Year = static_cast<std::uint16_t>(local.tm_year + 1900);
  out.m_Month = static_cast<std::uint16_t>(local.tm_mon + 1);
  out.m_DayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  out.m_Day = static_cast<std::uint16_t>(local.tm_mday);
  out.m_Hour = static_cast<std::uint16_t>(local.tm_hour);
  out.m_Minute = static_cast<std::uint16_t>(local.tm_min);
  // A leap second reads as the last second of its minute, as on Windows.
  out.m_Second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // Truncates: 999999999 nanoseconds give 999, not 1000.
  out.m_Milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
  return out;
}

}  // namespace

SystemTime LocalTimeNow() { return TimeNow(false); }

SystemTime UtcTimeNow() { return TimeNow(true); }

}  // namespace tnv::platform
