// The path forms the helper uses: the long-path prefix "\\?\", the NT forms
// "\??\" and "\??\UNC\" that reparse data stores, and volume GUID names.
//
// On Linux there is no long-path prefix, so testing for it is always false and
// stripping it changes nothing; the NT form of a path becomes the text of a
// junction link, "/." followed by the absolute path, which the kernel resolves
// exactly like the path itself.
#pragma once

#include <string>
#include <string_view>

#include "links/path_style.h"

namespace tnv {

// "\\?\" in the Windows style, nothing in the Posix style.
std::u16string_view LongPathPrefix(PathStyle style = kNativePathStyle);

// True when the first four characters are exactly backslash, backslash,
// question mark, backslash; a shorter string never has the prefix.
bool HasLongPathPrefix(std::u16string_view path, PathStyle style = kNativePathStyle);

// `path` without a leading long-path prefix (a view into `path`).
std::u16string_view WithoutLongPathPrefix(std::u16string_view path, PathStyle style = kNativePathStyle);

// Copies `source` into `destination`, leaving out a leading long-path prefix.
void StripLongPathPrefix(std::u16string& destination, std::u16string_view source,
                         PathStyle style = kNativePathStyle);

// "Volume{" at the start of `path` or right after the prefix: a volume name,
// never a relative path.
bool BeginsWithVolumeName(std::u16string_view path, PathStyle style = kNativePathStyle);

// A volume GUID root "\\?\Volume{GUID}\": 49 characters ending in "}\".
bool IsVolumeGuidRoot(std::u16string_view path, PathStyle style = kNativePathStyle);

// Which trailing separator the NT form keeps: both keep a drive root's
// ("\??\C:\"); a junction also keeps a volume GUID root's ("\??\Volume{GUID}\").
enum class TrailingRule { SymbolicLink, Junction };

// The NT form of a full path as reparse data stores it: "\??\" and the path
// without its long-path prefix, "\??\UNC\" and a UNC path without its two
// leading backslashes, or "\??\" and the path; then a trailing backslash is
// removed unless the rule keeps it. In the Posix style: "/." and the path, a
// trailing '/' removed unless it is the root's ("/./").
std::u16string ToNtSubstituteName(std::u16string_view fullPath, TrailingRule rule,
                                  PathStyle style = kNativePathStyle);

}  // namespace tnv
