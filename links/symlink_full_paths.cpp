#include <string>

#include "links/path_forms.h"
#include "links/path_style.h"
#include "links/symlink.h"
#include "platform/links.h"

namespace tnv {
namespace {

// Room the full path may take in its buffer once the prefix is in front.
constexpr std::size_t kFullPathRoom = kPathBufferSize - 4;

// The full path in the long-path form: "\\?\" and the full path on Windows,
// the absolute path on Linux.
[[nodiscard]] ErrorCode LongFullPath(std::u16string_view path, std::u16string& out) {
  std::u16string full;
  const ErrorCode error = platform::FullPathName(path, full);
  if (error != kErrSuccess) return error;
  if (full.size() > kFullPathRoom) return kErrFilenameExcedRange;
  out.assign(LongPathPrefix()).append(full);
  return kErrSuccess;
}

}  // namespace

ErrorCode CreateSymlinkFromFullPaths(std::u16string_view link, std::u16string_view target, std::uint32_t mode) {
  std::u16string fullLink;
  std::u16string fullTarget;
  ErrorCode error = LongFullPath(link, fullLink);
  if (error == kErrSuccess) error = LongFullPath(target, fullTarget);
  if (error != kErrSuccess) return error;
  return CreateSymlink(fullLink, fullTarget, mode);
}

}  // namespace tnv
