// Windows file times (100-nanosecond units since 1601) and the kernel's
// timespecs, one conversion for every place that sets times.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

namespace tnv::platform {

inline constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;

// The timespec that gives a file `fileTime` through utimensat; 0 leaves the
// time as it is (UTIME_OMIT). Times before 1970 are negative seconds with a
// positive fraction.
inline struct timespec TimespecOf(std::uint64_t fileTime) {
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
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

}  // namespace tnv::platform
