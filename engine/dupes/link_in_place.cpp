#include "engine/dupes/link_in_place.h"

#include <string>

#include "links/path_style.h"
#include "platform/directory_walk.h"
#include "platform/item_times.h"
#include "platform/links.h"

namespace tnv {
namespace {

constexpr char16_t kSeparator = Separator(kNativePathStyle);

// Temporary names tried before giving up: each is taken only when no name
// of the folder has it.
constexpr unsigned kTemporaryNameTries = 100;

std::u16string TemporaryName(std::u16string_view folder, unsigned attempt) {
  std::u16string name(folder);
  if (name.empty() || name.back() != kSeparator) name += kSeparator;
  name += u".tnv-link-";
  for (const char c : std::to_string(attempt)) name += static_cast<char16_t>(c);
  return name;
}

// Gives the folder back the times it had before a name in it was replaced.
class FolderTimesKept {
 public:
  FolderTimesKept(DestinationTree& tree, std::u16string_view folder) : m_Tree(tree), m_Folder(folder) {
    m_Known = platform::StatusOfPath(folder, /*follow=*/false, m_Status) == kErrSuccess;
  }
  FolderTimesKept(const FolderTimesKept&) = delete;
  FolderTimesKept& operator=(const FolderTimesKept&) = delete;
  ~FolderTimesKept() {
    if (!m_Known) return;
    platform::ItemTimes times;
    times.m_LastAccessTime = m_Status.m_LastAccessTime;
    times.m_LastWriteTime = m_Status.m_LastWriteTime;
    times.m_LastAccessBelowUnit = m_Status.m_LastAccessBelowUnit;
    times.m_LastWriteBelowUnit = m_Status.m_LastWriteBelowUnit;
    // A best effort: the merge itself has succeeded or failed already.
    (void)m_Tree.SetTimes(m_Folder, times, m_Status.m_Attributes, /*openReparse=*/true);
  }

 private:
  DestinationTree& m_Tree;
  std::u16string m_Folder;
  platform::ItemStatus m_Status;
  bool m_Known = false;
};

}  // namespace

ErrorCode ReplaceByHardLink(DestinationTree& tree, std::u16string_view keep, std::u16string_view name,
                            std::uint64_t walkedIndex) {
  platform::FileIdentity kept;
  platform::FileIdentity named;
  if (const ErrorCode error = tree.QueryFileIdentity(keep, kept)) return error;
  if (const ErrorCode error = tree.QueryFileIdentity(name, named)) return error;
  if (kept.m_Volume == named.m_Volume && kept.m_FileIndex == named.m_FileIndex) return kErrAlreadyExists;
  if (named.m_FileIndex != walkedIndex) return kErrFileExists;

  const std::u16string_view folder = FolderOf(name);
  FolderTimesKept times(tree, folder);
  std::u16string temporary;
  ErrorCode linked = kErrAlreadyExists;
  for (unsigned attempt = 0; attempt < kTemporaryNameTries && linked == kErrAlreadyExists; ++attempt) {
    temporary = TemporaryName(folder, attempt);
    linked = tree.MakeHardLink(keep, temporary);
  }
  if (linked != kErrSuccess) return linked;
  // The last look before the rename: the name must still be the walked file.
  ErrorCode renamed = tree.QueryFileIdentity(name, named);
  if (renamed == kErrSuccess && named.m_FileIndex != walkedIndex) renamed = kErrFileExists;
  if (renamed == kErrSuccess) renamed = tree.Rename(temporary, name, /*noReplace=*/false);
  if (renamed != kErrSuccess) {
    // The temporary name goes again; `name` was never touched.
    (void)tree.RemoveFile(temporary);  // a leftover name of `keep` loses nothing
    return renamed;
  }
  return kErrSuccess;
}

}  // namespace tnv
