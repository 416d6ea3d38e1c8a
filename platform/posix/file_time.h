// Windows file times (100-nanosecond units since 1601) and the kernel's
// timespecs, one conversion for every place that sets times.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

namespace tnv::platform {

inline constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;

// The nanoseconds that a 100-ns unit cannot hold (0-99): the file system keeps
// them, and a copy gives them back beside the 100-ns value.
inline constexpr std::uint32_t NanosecondsBelowUnit(std::uint32_t nanoseconds) { return nanoseconds % 100; }

// The timespec that gives a file `fileTime` through utimensat, plus
// `belowUnit` nanoseconds (0-99; anything else is ignored); 0 leaves the time
// as it is (UTIME_OMIT). Times before 1970 are negative seconds with a
// positive fraction.
inline struct timespec TimespecOf(std::uint64_t fileTime, std::uint32_t belowUnit = 0) {
  struct timespec ts {};
  if (fileTime == 0) {
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  const std::int64_t units = static_cast<std::int64_t>(fileTime) - kUnixEpochAsFileTime;
  std::int64_t seconds = units / 10000000LL;
  std::int64_t rest = units % 10000000LL;
  if (rest < 0) {
    rest += 10000000LL;
    --seconds;
  }
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * 100) + (belowUnit < 100 ? static_cast<long>(belowUnit) : 0);
  return ts;
}

}  // namespace tnv::platform
