// Deleting one file past its protective attributes, and one directory with a
// line that tells how it went.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tnv {

// What a deletion has to say about one item: a folder it removed, or an item
// it could not remove (m_Failure). The line is whole, with its line end, as
// a console shows it ("Removing '...'"). The deletion shows it to no one:
// whether a user sees it is its caller's choice (a program's --quiet).
struct DeleteNotice {
  bool m_Failure = false;
  std::u16string_view m_Line;
};
// Receives a deletion's notices; an empty one drops them.
using DeleteObserver = std::function<void(const DeleteNotice& notice)>;

// Deletes the file `path` whose attributes the caller already knows (as a
// listing gave them). True on success; on failure false with the thread's
// last error telling why (a last refusal is also told to `observer` as a
// "DEL04" line with the attributes).
[[nodiscard]] bool DeleteFileForced(std::u16string_view path, std::uint32_t attributes,
                                    const DeleteObserver& observer = {});

// Deletes the file name `path` after clearing its attributes, and gives the
// attributes back to another hard link of the same file: attributes belong to
// the file, not to one of its names. True on success, false on failure (the
// last error tells why). On Linux attributes belong to the inode and a name
// is removed without touching them, so this is an unlink.
[[nodiscard]] bool DeleteFileKeepLinkAttributes(std::u16string_view path);

// Clears the directory's attributes and removes it (empty, or a directory
// link as itself). True on success. Tells `observer` "Removing '%s'" or
// "Could not remove '%s'" with the path without its long-path prefix.
[[nodiscard]] bool RemoveDirectoryReported(std::u16string_view path, const DeleteObserver& observer);

}  // namespace tnv
