/*
 * Deletes single files and directories and tells the outcome by return value and by the thread's
 * last error, which success sets too. DeleteFileForced turns to DeleteFileKeepLinkAttributes when
 * attributes may stand in the way.
 */
#include "links/delete_file.h"

#include <string>

#include "links/path_forms.h"
#include "platform/copy_item.h"
#include "platform/last_error.h"
#include "platform/remove_directory.h"
#include "platform/text.h"

namespace tnv {

namespace {

void TellLine(const DeleteObserver& observer, bool failure, std::u16string_view before, std::u16string_view path,
              std::u16string_view after) {
  if (!observer) return;
  std::u16string line(before);
  line += path;
  line += after;
  // The notice only views this local string, so an observer that keeps the text must copy it.
  observer(DeleteNotice{failure, line});
}

}  // namespace

bool DeleteFileKeepLinkAttributes(std::u16string_view path) {
  const ErrorCode error = platform::DeleteNameKeepingLinkAttributes(path);
  platform::SetLastError(error);
  return error == kErrSuccess;
}

bool DeleteFileForced(std::u16string_view path, std::uint32_t attributes, const DeleteObserver& observer) {
  if ((attributes & kAttrProtective) != 0) return DeleteFileKeepLinkAttributes(path);
  const ErrorCode error = platform::DeleteFileName(path);
  platform::SetLastError(error);
  // Only a refusal earns the second attempt; a missing file returns false here with its own error.
  if (error != kErrAccessDenied) return error == kErrSuccess;
  if (DeleteFileKeepLinkAttributes(path)) return true;
  // Kept from the second attempt, because reading attributes or the observer may change the last
  // error before it is restored below.
  const ErrorCode last = platform::LastError();
  if (observer) {
    std::u16string line(u"DEL04 '");
    line += path;
    line += u", ";
    AppendHex(line, last, 8);
    line += u", ";
    AppendHex(line, attributes, 8);
    line += u", ";
    AppendHex(line, platform::NameAttributes(path), 8);
    line += u"\n";
    observer(DeleteNotice{true, line});
  }
  platform::SetLastError(last);
  return false;
}

bool RemoveDirectoryReported(std::u16string_view path, const DeleteObserver& observer) {
  (void)platform::SetNameAttributes(path, kAttrNormal);  // the removal tells whether it mattered
  const ErrorCode error = platform::RemoveDirectory(path);
  const std::u16string_view shown = WithoutLongPathPrefix(path);
  if (error == kErrSuccess) TellLine(observer, false, u"Removing '", shown, u"'\n");
  else TellLine(observer, true, u"Could not remove '", shown, u"'\n");
  // Set after the observer has run, which could otherwise overwrite the error the caller reads.
  platform::SetLastError(error);
  return error == kErrSuccess;
}

}  // namespace tnv
