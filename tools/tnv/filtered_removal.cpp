#include "tools/tnv/filtered_removal.h"

#include <string>

#include "links/path_forms.h"
#include "platform/copy_item.h"
#include "platform/remove_directory.h"

namespace tnv::tool {
namespace {

void TellFailure(const DeleteObserver& observer, std::u16string_view path) {
  if (!observer) return;
  std::u16string line = u"Could not remove '";
  line += WithoutLongPathPrefix(path);
  line += u"'\n";
  observer(DeleteNotice{true, line});
}

}  // namespace

FilteredRemoval RemoveWalkedItems(const FileInfoContainer& walked, const DeleteObserver& observer) {
  FilteredRemoval result;
  // The walk made each folder's entry before its content: backwards, the
  // content goes first.
  const std::vector<FileInfo*>& entries = walked.m_Entries;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const FileInfo& e = **it;
    const std::u16string_view path = e.m_Path.View();
    const bool folder = (e.m_Attributes & kAttrDirectory) != 0;
    ErrorCode error = kErrSuccess;
    if (folder) {
      // A plain folder goes when empty; a folder link goes as itself.
      error = platform::RemoveDirectory(path);
      if (error == kErrDirNotEmpty && (e.m_Attributes & kAttrReparsePoint) == 0) continue;
    } else {
      error = platform::DeleteFileName(path);
    }
    if (error != kErrSuccess && error != kErrFileNotFound && error != kErrPathNotFound) {
      ++result.m_Failed;
      TellFailure(observer, path);
    }
  }
  return result;
}

}  // namespace tnv::tool
