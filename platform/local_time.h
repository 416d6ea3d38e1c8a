// The local calendar time, in the fields of the Windows SYSTEMTIME record, for
// the start and end times of an operation.
#pragma once

#include <cstdint>

namespace tnv::platform {

struct SystemTime {
  std::uint16_t m_Year = 0;
  std::uint16_t m_Month = 0;      // 1..12
  std::uint16_t m_DayOfWeek = 0;  // 0 = Sunday
  std::uint16_t m_Day = 0;        // 1..31
  std::uint16_t m_Hour = 0;
  std::uint16_t m_Minute = 0;
  std::uint16_t m_Second = 0;
  std::uint16_t m_Milliseconds = 0;
};

// The current local time (as GetLocalTime gives it).
SystemTime LocalTimeNow();

// The current time in UTC (as GetSystemTime gives it).
SystemTime UtcTimeNow();

}  // namespace tnv::platform
