#include "links/delete_file.h"

#include <string>

#include "links/path_forms.h"
#include "platform/console_output.h"
#include "platform/copy_item.h"
#include "platform/last_error.h"
#include "platform/remove_directory.h"
#include "platform/text.h"

namespace tnv {

namespace {

void PrintLine(std::u16string_view before, std::u16string_view path, std::u16string_view after) {
  std::u16string line(before);
  line += path;
  line += after;
  platform::PrintToConsole(line);
}

}  // namespace

bool DeleteFileKeepLinkAttributes(std::u16string_view path) {
  const ErrorCode error = platform::DeleteNameKeepingLinkAttributes(path);
  platform::SetLastError(error);
  return error == kErrSuccess;
}

bool DeleteFileForced(std::u16string_view path, std::uint32_t attributes) {
  if ((attributes & kAttrProtective) != 0) return DeleteFileKeepLinkAttributes(path);
  const ErrorCode error = platform::DeleteFileName(path);
  platform::SetLastError(error);
  if (error != kErrAccessDenied) return error == kErrSuccess;
  if (DeleteFileKeepLinkAttributes(path)) return true;
  const ErrorCode last = platform::LastError();
  std::u16string line(u"DEL04 '");
  line += path;
  line += u", ";
  AppendHex(line, last, 8);
  line += u", ";
  AppendHex(line, attributes, 8);
  line += u", ";
  AppendHex(line, platform::NameAttributes(path), 8);
  line += u"\n";
  platform::PrintToConsole(line);
  platform::SetLastError(last);
  return false;
}

bool RemoveDirectoryReported(std::u16string_view path, bool quiet) {
  (void)platform::SetNameAttributes(path, kAttrNormal);  // the removal tells whether it mattered
  const ErrorCode error = platform::RemoveDirectory(path);
  if (!quiet) {
    const std::u16string_view shown = WithoutLongPathPrefix(path);
    if (error == kErrSuccess) PrintLine(u"Removing '", shown, u"'\n");
    else PrintLine(u"Could not remove '", shown, u"'\n");
  }
  platform::SetLastError(error);
  return error == kErrSuccess;
}

}  // namespace tnv
