// The formats of the log's item lines, one per item code, for LogItem. The
// first character says what happened, the second the item type (d directory,
// f file, h hard link, j junction, s symbolic link, m mount point, r other
// reparse point). The level each goes with is given beside it.
#pragma once

#include <string_view>

namespace tnv {

// Directories.
inline constexpr std::u16string_view kLogDirCreated = u"+d %s\n";  // change
inline constexpr std::u16string_view kLogDirPresent = u"=d %s\n";  // info
inline constexpr std::u16string_view kLogDirRemoved = u"-d %s\n";  // change

// Files.
inline constexpr std::u16string_view kLogFileCopied = u"+f %s\n";     // change
inline constexpr std::u16string_view kLogFileUnchanged = u"=f %s\n";  // info
inline constexpr std::u16string_view kLogFileRemoved = u"-f %s\n";    // change
inline constexpr std::u16string_view kLogGroupKept = u".f %s\n";      // change: unchanged first file of a group
// Re-linking mode of the two-sided copy ("°" is U+00B0).
inline constexpr std::u16string_view kLogRelinkSame = u"\u00B0=f %s\n";     // info: already the source file
inline constexpr std::u16string_view kLogRelinked = u"\u00B0f %s\n";        // info: names re-linked to the source
inline constexpr std::u16string_view kLogRelinkAtLimit = u"\u00B0~f %s\n";  // info: link limit would be passed

// Hard links.
inline constexpr std::u16string_view kLogGroupLinked = u"*h %s\n";  // change: further name of a group
inline constexpr std::u16string_view kLogCloneLinked = u"+h %s\n";  // change: clone linked to its source
inline constexpr std::u16string_view kLogLinkPresent = u"=h %s\n";  // info
// A backup's clone could not link a name at the link limit; the mirror after
// it puts that name there (its "+f" or "*h" line follows).
inline constexpr std::u16string_view kLogCloneAtLimit = u"~h %s\n";  // info

// Junctions, symbolic links, mount points, other reparse points.
inline constexpr std::u16string_view kLogJunctionCreated = u"+j %s\n";        // change
inline constexpr std::u16string_view kLogSymlinkCreated = u"+s %s\n";         // change
inline constexpr std::u16string_view kLogMountPointCreated = u"+m %s\n";      // change
inline constexpr std::u16string_view kLogJunctionDangling = u"&j %s\n";       // change: target missing
inline constexpr std::u16string_view kLogSymlinkDangling = u"&s %s\n";        // change: target missing
inline constexpr std::u16string_view kLogMountPointDangling = u"&m %s\n";     // change: target missing
inline constexpr std::u16string_view kLogJunctionPresent = u"=j %s\n";        // info
inline constexpr std::u16string_view kLogSymlinkPresent = u"=s %s\n";         // info
inline constexpr std::u16string_view kLogMountPointPresent = u"=m %s\n";      // info
inline constexpr std::u16string_view kLogJunctionExcluded = u"#j %s\n";       // info
inline constexpr std::u16string_view kLogSymlinkExcluded = u"#s %s\n";        // info
inline constexpr std::u16string_view kLogMountPointExcluded = u"#m %s\n";     // info
inline constexpr std::u16string_view kLogReparseExcluded = u"#r %s\n";        // info
inline constexpr std::u16string_view kLogJunctionRemoved = u"-j %s\n";        // change
inline constexpr std::u16string_view kLogSymlinkRemoved = u"-s %s\n";         // change
inline constexpr std::u16string_view kLogMountPointRemoved = u"-m %s\n";      // change
inline constexpr std::u16string_view kLogReparseRemoved = u"-r %s\n";         // change

// The one message line, level info; its format has no "%s".
inline constexpr std::u16string_view kLogMessageMerge =
    u"'Entering on the fly duplicate merge. This may take a while...\n";

// Every format above: the outcome table (report/outcome_table.h) writes no
// line that is not one of these.
inline constexpr std::u16string_view kLogCodes[] = {
    kLogDirCreated,        kLogDirPresent,         kLogDirRemoved,        kLogFileCopied,
    kLogFileUnchanged,     kLogFileRemoved,        kLogGroupKept,         kLogRelinkSame,
    kLogRelinked,          kLogRelinkAtLimit,      kLogGroupLinked,       kLogCloneLinked,
    kLogLinkPresent,       kLogJunctionCreated,    kLogSymlinkCreated,    kLogMountPointCreated,
    kLogJunctionDangling,  kLogSymlinkDangling,    kLogMountPointDangling, kLogJunctionPresent,
    kLogSymlinkPresent,    kLogMountPointPresent,  kLogJunctionExcluded,  kLogSymlinkExcluded,
    kLogMountPointExcluded, kLogReparseExcluded,   kLogJunctionRemoved,   kLogSymlinkRemoved,
    kLogMountPointRemoved, kLogReparseRemoved,     kLogMessageMerge,       kLogCloneAtLimit,
};

}  // namespace tnv
