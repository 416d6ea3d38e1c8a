// One directory open for a link-aware deletion. On Linux every directory
// below the first is opened relative to its parent, without following a link
// and without crossing onto another file system, and items are removed
// relative to the open parent: a directory swapped for a link while the
// deletion runs is never followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

class DirectoryHandle;

struct TreeEntry {
  std::u16string m_Name;
  // As a listing gives them: 0x10 for a directory (and for a link that leads
  // to one, or any junction), 0x400 for a link or mount point, 0x80 or the
  // file's own attributes otherwise.
  std::uint32_t m_Attributes = 0;
  std::uint64_t m_Size = 0;
  bool m_IsMountRoot = false;
  // Linux: the link's text (a junction reads "/." and its target); empty
  // when the entry is no symbolic link or the backend reads links by path.
  bool m_HasLinkText = false;
  std::u16string m_LinkText;
};

class TreeDirectory {
 public:
  TreeDirectory() = default;
  TreeDirectory(const TreeDirectory&) = delete;
  TreeDirectory& operator=(const TreeDirectory&) = delete;
  ~TreeDirectory();

  // The top directory, by path.
  [[nodiscard]] ErrorCode Open(std::u16string_view path);
  // `name` in `parent` (whose path is `parent.Path()`); fails for a link, a
  // mount point or anything that is not a directory.
  [[nodiscard]] ErrorCode OpenChild(const TreeDirectory& parent, std::u16string_view name);
  // `name` in the open folder `parent` (see directory_handle.h), under the
  // same rules as OpenChild: the top of a deletion reached without a path.
  [[nodiscard]] ErrorCode OpenBelow(const DirectoryHandle& parent, std::u16string_view name);
  void Close();

  // The next item ("." and ".." skipped); false at the end.
  [[nodiscard]] bool Next(TreeEntry& entry);

  // Removes the item `name` of this directory: a file or link, or an empty
  // directory (a directory link as itself).
  [[nodiscard]] ErrorCode RemoveFile(std::u16string_view name);
  [[nodiscard]] ErrorCode RemoveSubdirectory(std::u16string_view name);

  const std::u16string& Path() const { return m_Path; }

 private:
  std::u16string m_Path;
  std::intptr_t m_Native = -1;    // Linux: the directory's descriptor; Windows: the find handle
  std::intptr_t m_Listing = -1;   // Linux: the DIR stream
  std::uint64_t m_Device = 0;
#ifdef _WIN32
  // The find record that FindFirstFileW returned and Next has not yet given.
  bool m_First = true;
  void* m_FindData = nullptr;
#endif
};

}  // namespace tnv::platform
