#include "links/delete_file.h"

#include "platform/last_error.h"

namespace tnv {

bool DeleteFileForced(std::u16string_view, std::uint32_t) {
  platform::SetLastError(kErrInvalidFunction);
  return false;
}
bool DeleteFileKeepLinkAttributes(std::u16string_view) {
  platform::SetLastError(kErrInvalidFunction);
  return false;
}
bool RemoveDirectoryReported(std::u16string_view, bool) {
  platform::SetLastError(kErrInvalidFunction);
  return false;
}

}  // namespace tnv
