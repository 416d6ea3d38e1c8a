#include "engine/plan/check_link_groups.h"

#include "links/path_forms.h"
#include "links/shell_path.h"
#include "platform/error_codes.h"

namespace tnv {
namespace {

constexpr ErrorCode kErrInvalidIndex = 1413;  // ERROR_INVALID_INDEX

// Writes the length of the run [start, end) on its first entry and checks its
// sizes; false at the first entry whose size differs.
bool CloseRun(EntryIterator start, EntryIterator end) {
  (*start)->m_GroupSize = static_cast<std::uint32_t>(end - start);
  const std::uint64_t size = (*start)->m_FileSize;
  for (auto it = start; it != end; ++it)
    if ((*it)->m_FileSize != size) return false;
  return true;
}

}  // namespace

int CheckLinkGroups(EntryIterator first, EntryIterator last) {
  if (first == last) return 0;
  auto start = first;
  bool inGroup = false;
  for (auto it = first + 1; it != last; ++it) {
    if ((*it)->m_FileIndex == (*start)->m_FileIndex) {
      inGroup = true;
      continue;
    }
    if (inGroup && !CloseRun(start, it)) return kLinkGroupMismatch;
    start = it;
    inGroup = false;
  }
  if (inGroup && !CloseRun(start, last)) return kLinkGroupMismatch;
  return 0;
}

void NumberFilesAlone(EntryIterator first, EntryIterator last) {
  std::uint64_t number = 1;
  for (auto it = first; it != last; ++it) {
    (*it)->m_FileIndex = number++;
    (*it)->SetLinkCount(1);
  }
}

PathNameStatus UntrustedIndexFailure(std::u16string_view path) {
  const std::u16string_view bare = WithoutLongPathPrefix(path);
  std::size_t root = shellpath::RootLength(bare, kNativePathStyle);
  // A share's root is "\\srv\share" without the separator after it.
  if (shellpath::IsUnc(bare, kNativePathStyle) && root > 0 && bare[root - 1] == Separator(kNativePathStyle)) --root;
  return PathNameStatus(kFailHardlink, bare.substr(0, root), kErrInvalidIndex);
}

}  // namespace tnv
