#include "uachelper/link_commands.h"

#include <string>

#include "links/hardlink.h"
#include "links/junction.h"
#include "links/path_forms.h"
#include "links/symlink.h"
#include "platform/links.h"
#include "platform/remove_directory.h"

namespace tnv {
namespace {

// Room the full path may take in its buffer once the prefix is in front.
constexpr std::size_t kFullPathRoom = kPathBufferSize - 4;

// The relative commands work on full paths in the long-path form: "\\?\" and
// the full path on Windows, the absolute path on Linux.
[[nodiscard]] ErrorCode LongFullPath(const char16_t* path, std::u16string& out) {
  std::u16string full;
  const ErrorCode error = platform::FullPathName(path, full);
  if (error != kErrSuccess) return error;
  if (full.size() > kFullPathRoom) return kErrFilenameExcedRange;
  out.assign(LongPathPrefix()).append(full);
  return kErrSuccess;
}

[[nodiscard]] ErrorCode AbsoluteSymlink(CommandCall& call, std::uint32_t mode) {
  std::u16string link(call.m_Path1);
  return CreateSymlink(link, call.m_Path2, mode);
}

[[nodiscard]] ErrorCode RelativeSymlink(CommandCall& call, std::uint32_t mode) {
  std::u16string link;
  std::u16string target;
  ErrorCode error = LongFullPath(call.m_Path1, link);
  if (error == kErrSuccess) error = LongFullPath(call.m_Path2, target);
  if (error != kErrSuccess) return error;
  return CreateSymlink(link, target, mode);
}

}  // namespace

ErrorCode CommandCreateDirectorySymlink(CommandCall& call) { return AbsoluteSymlink(call, kSymlinkDirectory); }

ErrorCode CommandCreateFileSymlink(CommandCall& call) { return AbsoluteSymlink(call, 0); }

ErrorCode CommandCreateRelativeDirectorySymlink(CommandCall& call) {
  return RelativeSymlink(call, kSymlinkDirectory | kSymlinkRelative);
}

ErrorCode CommandCreateRelativeFileSymlink(CommandCall& call) { return RelativeSymlink(call, kSymlinkRelative); }

ErrorCode CommandCreateHardlink(CommandCall& call) { return CreateHardlink(call.m_Path1, call.m_Path2); }

ErrorCode CommandCreateJunction(CommandCall& call) { return CreateJunction(call.m_Path1, call.m_Path2); }

ErrorCode CommandCreateMountPoint(CommandCall& call) { return CreateMountPoint(call.m_Path1, call.m_Path2); }

ErrorCode CommandDeleteMountPoint(CommandCall& call) {
  const ErrorCode unmounted = DeleteMountPoint(call.m_Path1);
  const ErrorCode removed = platform::RemoveDirectory(call.m_Path1);
  return unmounted != kErrSuccess ? unmounted : removed;
}

}  // namespace tnv
