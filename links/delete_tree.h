// Deleting everything below a directory, link-aware: junctions and symbolic
// links inside are removed as links and never followed, mount points are left
// alone and never entered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/directory_handle.h"

namespace tnv {

// What a deletion removed, added to by every call.
struct DeleteCounters {
  std::uint64_t m_Bytes = 0;        // sizes of the files deleted
  std::uint64_t m_Files = 0;
  std::uint64_t m_Directories = 0;
  std::uint64_t m_Junctions = 0;
  std::uint64_t m_Symlinks = 0;
};

// The value DeleteTree gives.
inline constexpr std::uint32_t kDeleteTreeDone = 42;

// Deletes everything below the directory in `path` (extended and restored in
// place), but not the directory itself, printing the console lines of the
// deletion. Safe against a directory inside being swapped for a link while it
// runs: it descends only through directories it opened itself, never through
// a link, never onto another volume. Always gives kDeleteTreeDone.
std::uint32_t DeleteTree(std::u16string& path, DeleteCounters& counters);

// The same below the folder `name` of the open folder `parent`, reached
// without a path; `path` is its full path, as the lines show it.
std::uint32_t DeleteTreeBelow(const platform::DirectoryHandle& parent, std::u16string_view name, std::u16string& path,
                              DeleteCounters& counters);

}  // namespace tnv
