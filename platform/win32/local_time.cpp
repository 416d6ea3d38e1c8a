/*
 * Reads the clock in local time or UTC and copies the Windows fields into the portable structure.
 */
#include "platform/local_time.h"

#include <windows.h>

namespace tnv::platform {

namespace {

SystemTime FromSystemTime(const SYSTEMTIME& now) {
  SystemTime out;
  out.m_Year = now.wYear;
  out.m_Month = now.wMonth;
  // Windows counts from Sunday as 0, whereas months start at 1.
  out.m_DayOfWeek = now.wDayOfWeek;
  out.m_Day = now.wDay;
  out.m_Hour = now.wHour;
  out.m_Minute = now.wMinute;
  out.m_Second = now.wSecond;
  out.m_Milliseconds = now.wMilliseconds;
  return out;
}

}  // namespace

SystemTime LocalTimeNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return FromSystemTime(now);
}

SystemTime UtcTimeNow() {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  return FromSystemTime(now);
}

}  // namespace tnv::platform
