// The two spellings of a path the link primitives understand. The Windows
// style is the product's own (drive letters, backslashes, the "\\?\" long-path
// prefix, UNC shares, volume GUID names, the 260-character limit of the shell's
// path functions); the Posix style does the same work with '/' and has no
// prefix. The operations that touch the file system use the native style; the
// pure path-form operations take the style, so that both are tested on every
// platform.
#pragma once

#include <cstddef>

namespace tnv {

enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// Path buffers of the helper hold this many characters, terminator included.
inline constexpr std::size_t kPathBufferSize = 8192;

// The classic path limit (MAX_PATH) of the Windows shell path functions.
inline constexpr std::size_t kShellPathLimit = 260;

constexpr char16_t Separator(PathStyle style) { return style == PathStyle::Windows ? u'\\' : u'/'; }

// Characters a path function may hold, terminator included: the shell
// functions work within 260 characters; their Posix counterparts have no such
// limit beyond the path buffer.
constexpr std::size_t ShellPathLimit(PathStyle style) {
  return style == PathStyle::Windows ? kShellPathLimit : kPathBufferSize;
}

}  // namespace tnv
