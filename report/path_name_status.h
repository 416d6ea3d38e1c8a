// One failure record of a tree operation (path, error, kind) and the failure
// list that a driver owns and every operation appends to. The kind selects the
// code of the failure line in the operation log.
#pragma once

#include <array>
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

// The code of each failure kind in the log's failure lines, by kind number.
// Kind 26 is a backslash and "f", the mirror of kind 27's "/f".
inline constexpr std::array<std::u16string_view, 34> kFailureCodes = {
    u"nop", u"+f", u"*h", u"+d", u"+j", u"+s", u"+h", u"+r", u"-j", u"-m", u"-s", u"-d",
    u"-f",  u"=f", u"=d", u"=j", u"=s", u"=h", u"?d", u"?j", u"?m", u"?s", u"?f", u"?r",
    u"&j",  u"&m", u"\\f", u"/f", u"%f", u"%d", u"+t", u"+e", u"+p", u"\u00B0f",
};

// Each named kind has the code its name promises, so the constants and the
// lines cannot drift apart.
static_assert(kFailureCodes[kFailNoOperation] == u"nop");
static_assert(kFailureCodes[kFailCopyFile] == u"+f");
static_assert(kFailureCodes[kFailHardlink] == u"*h");
static_assert(kFailureCodes[kFailCreateDirectory] == u"+d");
static_assert(kFailureCodes[kFailJunction] == u"+j");
static_assert(kFailureCodes[kFailSymlink] == u"+s");
static_assert(kFailureCodes[kFailCloneHardlink] == u"+h");
static_assert(kFailureCodes[kFailUnknownReparse] == u"+r");
static_assert(kFailureCodes[kFailRemoveJunction] == u"-j");
static_assert(kFailureCodes[kFailRemoveMountPoint] == u"-m");
static_assert(kFailureCodes[kFailRemoveSymlink] == u"-s");
static_assert(kFailureCodes[kFailRemoveDirectory] == u"-d");
static_assert(kFailureCodes[kFailRemoveOldFile] == u"-f" && kFailureCodes[kFailRemoveFile] == u"-f");
static_assert(kFailureCodes[kFailUnchangedFile] == u"=f");
static_assert(kFailureCodes[kFailUnchangedDirectory] == u"=d");
static_assert(kFailureCodes[kFailUnchangedJunction] == u"=j");
static_assert(kFailureCodes[kFailUnchangedSymlink] == u"=s");
static_assert(kFailureCodes[kFailUnchangedHardlink] == u"=h");
static_assert(kFailureCodes[kFailWalkDirectory] == u"?d");
static_assert(kFailureCodes[kFailWalkJunction] == u"?j");
static_assert(kFailureCodes[kFailWalkMountPoint] == u"?m");
static_assert(kFailureCodes[kFailWalkSymlink] == u"?s");
static_assert(kFailureCodes[kFailWalkFile] == u"?f");
static_assert(kFailureCodes[kFailWalkReparse] == u"?r");
static_assert(kFailureCodes[kFailFinalJunction] == u"&j");
static_assert(kFailureCodes[kFailFinalMountPoint] == u"&m");
static_assert(kFailureCodes[kFailMergeOpen] == u"\\f");
static_assert(kFailureCodes[kFailMergeView] == u"/f");
static_assert(kFailureCodes[kFailPercentFile] == u"%f");
static_assert(kFailureCodes[kFailPercentDirectory] == u"%d");
static_assert(kFailureCodes[kFailCopyStream] == u"+t");
static_assert(kFailureCodes[kFailWriteEa] == u"+e");
static_assert(kFailureCodes[kFailUnusedP] == u"+p");
static_assert(kFailureCodes[kFailRelink] == u"\u00B0f");
static_assert(kFailureCodes.size() == kFailRelink + 1, "every kind up to the last named one has a code");

}  // namespace tnv
