// Our own portable versions of the few shell path functions the link
// primitives rely on (PathIsRelativeW, PathFindFileNameW, PathIsUNCW,
// PathIsRootW, PathCombineW, PathCanonicalizeW, PathRelativePathToW), with the
// behaviour the helper depends on, in either path style. In the Windows style
// they keep the shell's limit: an input or a result of 260 characters or more
// (terminator included) makes them fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "links/path_style.h"

namespace tnv::shellpath {

// A path that is neither rooted ("\x", "\\srv\share") nor on a drive ("C:").
// An empty path is relative.
bool IsRelative(std::u16string_view path, PathStyle style);

// Position of the file-name part: the character after the last separator that
// is followed by something other than a separator; 0 when the whole string is
// the file name. "C:\a\b\" gives the position of "b\", "C:\" gives 0.
std::size_t FindFileName(std::u16string_view path, PathStyle style);

// "\\srv\share..." or "\\?\UNC\srv\share...".
bool IsUnc(std::u16string_view path, PathStyle style);

// Number of leading characters that spell the root, its separator included
// when present: "C:\" 3, "\\srv\share\" 12, "\\?\C:\" 7,
// "\\?\Volume{GUID}\" 49, "\\?\UNC\srv\share\" 18, "\" 1; in the Posix style
// "/" 1. 0 for a relative path.
std::size_t RootLength(std::u16string_view path, PathStyle style);

// The whole path is a root: "C:\", "\", "\\srv", "\\srv\share", and their
// long-path forms "\\?\C:\", "\\?\Volume{GUID}\", "\\?\UNC\srv\share"; "/".
bool IsRoot(std::u16string_view path, PathStyle style);

// Removes "." and ".." components (".." never climbs above the root); a
// trailing separator after a name stays. False when the input or the result
// does not fit `limit` characters including the terminator.
bool Canonicalize(std::u16string_view path, std::u16string& out, PathStyle style, std::size_t limit);
inline bool Canonicalize(std::u16string_view path, std::u16string& out, PathStyle style) {
  return Canonicalize(path, out, style, ShellPathLimit(style));
}

// Joins a directory and a file name and canonicalizes the result. A rooted
// `file` replaces `dir` (in the Windows style "\x" keeps the drive of `dir`).
bool Combine(std::u16string_view dir, std::u16string_view file, std::u16string& out, PathStyle style,
             std::size_t limit);
inline bool Combine(std::u16string_view dir, std::u16string_view file, std::u16string& out, PathStyle style) {
  return Combine(dir, file, out, style, ShellPathLimit(style));
}

// The relative path that leads from `from` to `to`: ".\b\t" below, "..\x"
// beside, "." or ".." for the place itself or its parent. `from` is taken as
// a directory when `fromIsDirectory`, otherwise its file name is left out
// first. Fails when the two have different roots (another drive, share or
// volume), or when an input or the result does not fit the limit.
bool RelativePathTo(std::u16string_view from, bool fromIsDirectory, std::u16string_view to, bool toIsDirectory,
                    std::u16string& out, PathStyle style, std::size_t limit);
inline bool RelativePathTo(std::u16string_view from, bool fromIsDirectory, std::u16string_view to,
                           bool toIsDirectory, std::u16string& out, PathStyle style) {
  return RelativePathTo(from, fromIsDirectory, to, toIsDirectory, out, style, ShellPathLimit(style));
}

}  // namespace tnv::shellpath
