#include "platform/local_time.h"

#include <windows.h>

namespace tnv::platform {

SystemTime LocalTimeNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  SystemTime out;
  out.m_Year = now.wYear;
  out.m_Month = now.wMonth;
  out.m_DayOfWeek = now.wDayOfWeek;
  out.m_Day = now.wDay;
  out.m_Hour = now.wHour;
  out.m_Minute = now.wMinute;
  out.m_Second = now.wSecond;
  out.m_Milliseconds = now.wMilliseconds;
  return out;
}

}  // namespace tnv::platform
