// One failure record of a tree operation (path, error, kind) and the failure
// list that a driver owns and every operation appends to. The kind selects the
// code of the failure line in the operation log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tnv {

class PathNameStatus {
 public:
  PathNameStatus(std::uint32_t kind, std::u16string_view path, std::uint32_t error)
      : m_Path(path), m_Error(error), m_Kind(kind) {}
  virtual ~PathNameStatus() = default;
  PathNameStatus(const PathNameStatus&) = default;
  PathNameStatus& operator=(const PathNameStatus&) = default;
  PathNameStatus(PathNameStatus&&) = default;
  PathNameStatus& operator=(PathNameStatus&&) = default;

  std::u16string m_Path;     // as a rule without the long-path prefix
  std::uint32_t m_Error = 0;  // a Win32 error code, or a native status where noted
  std::uint32_t m_Kind = 0;   // which operation failed
};

using FailureList = std::vector<PathNameStatus>;

// Failure kinds.
inline constexpr std::uint32_t kFailNoOperation = 0;       // "nop"
inline constexpr std::uint32_t kFailCopyFile = 1;          // "+f"
inline constexpr std::uint32_t kFailHardlink = 2;          // "*h"
inline constexpr std::uint32_t kFailCreateDirectory = 3;   // "+d"
inline constexpr std::uint32_t kFailJunction = 4;          // "+j"
inline constexpr std::uint32_t kFailSymlink = 5;           // "+s"
inline constexpr std::uint32_t kFailCloneHardlink = 6;     // "+h"
inline constexpr std::uint32_t kFailUnknownReparse = 7;    // "+r"
inline constexpr std::uint32_t kFailRemoveJunction = 8;    // "-j"
inline constexpr std::uint32_t kFailRemoveMountPoint = 9;  // "-m"
inline constexpr std::uint32_t kFailRemoveSymlink = 10;    // "-s"
inline constexpr std::uint32_t kFailRemoveDirectory = 11;  // "-d"
inline constexpr std::uint32_t kFailRemoveOldFile = 12;    // "-f"
inline constexpr std::uint32_t kFailRemoveFile = 12;       // "-f"
// 13 to 17 ("=f", "=d", "=j", "=s", "=h") have a code but no operation stores them.
inline constexpr std::uint32_t kFailUnchangedFile = 13;
inline constexpr std::uint32_t kFailUnchangedDirectory = 14;
inline constexpr std::uint32_t kFailUnchangedJunction = 15;
inline constexpr std::uint32_t kFailUnchangedSymlink = 16;
inline constexpr std::uint32_t kFailUnchangedHardlink = 17;
inline constexpr std::uint32_t kFailWalkDirectory = 18;    // "?d"
inline constexpr std::uint32_t kFailWalkJunction = 19;     // "?j"
inline constexpr std::uint32_t kFailWalkMountPoint = 20;   // "?m"
inline constexpr std::uint32_t kFailWalkSymlink = 21;      // "?s"
inline constexpr std::uint32_t kFailWalkFile = 22;         // "?f"
inline constexpr std::uint32_t kFailWalkReparse = 23;      // "?r"
inline constexpr std::uint32_t kFailFinalJunction = 24;    // "&j"
inline constexpr std::uint32_t kFailFinalMountPoint = 25;  // "&m"
inline constexpr std::uint32_t kFailMergeOpen = 26;        // backslash and "f": duplicate merging, open or map a file
inline constexpr std::uint32_t kFailMergeView = 27;        // "/f" duplicate merging: map a view
inline constexpr std::uint32_t kFailPercentFile = 28;      // "%f", no operation stores it
inline constexpr std::uint32_t kFailPercentDirectory = 29; // "%d", no operation stores it
inline constexpr std::uint32_t kFailCopyStream = 30;       // "+t" a named data stream
inline constexpr std::uint32_t kFailWriteEa = 31;          // "+e" extended attributes
inline constexpr std::uint32_t kFailUnusedP = 32;          // "+p", no operation stores it
inline constexpr std::uint32_t kFailRelink = 33;           // "°f"

}  // namespace tnv
