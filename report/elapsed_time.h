// The elapsed time of an operation, from its local start and end times, in the
// form of the report's time line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/local_time.h"

namespace tnv {

// 100-nanosecond ticks since 1 January 1601 (a Windows file time) of a
// calendar time.
std::uint64_t FileTimeOf(const platform::SystemTime& time);

// end - begin as "hh:mm:ss.mmm" under one day, "<days>d hh:mm:ss.mmm" from one
// day on. An end before the begin (the local clock was set back) gives zero.
std::u16string FormatElapsed(const platform::SystemTime& begin, const platform::SystemTime& end);

}  // namespace tnv
