// The file through which the scanner hands its result to the installer:
// "TnvInstallerCollidingProcesses.txt" in the user's temporary folder, the
// image names one per line as UTF-16LE without byte-order mark, each line
// ended by LF alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "holderscan/holder_scan.h"
#include "platform/error_codes.h"

namespace tnv::holderscan {

inline constexpr std::u16string_view kHolderListFileName = u"TnvInstallerCollidingProcesses.txt";

// The installer reads the file from a path of at most this many units.
inline constexpr std::size_t kMaxHolderListPathUnits = 260;

// The temporary folder, its trailing separator and the file name. Fails with
// 206 when the result would be longer than the installer can name.
ErrorCode HolderListPath(std::u16string& out);

// Creates or replaces the file at `path` with one line per holder, in set
// order; an empty set gives an empty file. The list is a new file renamed
// over the old one; a name that holds anything but a regular file of this
// user (a link, a FIFO, a directory, another user's file) is left alone (5).
ErrorCode WriteHolderList(std::u16string_view path, const HolderSet& holders);

}  // namespace tnv::holderscan
