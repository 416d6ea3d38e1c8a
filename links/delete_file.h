// Deleting one file past its protective attributes, and one directory with a
// line on the console.
#pragma once

#include <cstdint>
#include <string_view>

namespace tnv {

// Deletes the file `path` whose attributes the caller already knows (as a
// listing gave them). True on success; on failure false with the thread's
// last error telling why (a last refusal is printed as a "DEL04" line).
[[nodiscard]] bool DeleteFileForced(std::u16string_view path, std::uint32_t attributes);

// Deletes the file name `path` after clearing its attributes, and gives the
// attributes back to another hard link of the same file: attributes belong to
// the file, not to one of its names. True on success, false on failure (the
// last error tells why). On Linux attributes belong to the inode and a name
// is removed without touching them, so this is an unlink.
[[nodiscard]] bool DeleteFileKeepLinkAttributes(std::u16string_view path);

// Clears the directory's attributes and removes it (empty, or a directory
// link as itself). True on success. Unless `quiet`, prints "Removing '%s'"
// or "Could not remove '%s'" with the path without its long-path prefix.
[[nodiscard]] bool RemoveDirectoryReported(std::u16string_view path, bool quiet);

}  // namespace tnv
