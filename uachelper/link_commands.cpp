/*
 * Adapts the single-item link commands to the link functions: a handler passes on the paths it
 * needs and returns the error code unchanged. The symbolic link handlers share two helpers and
 * differ only in the mode bits they give.
 */
#include "uachelper/link_commands.h"

#include <string>

#include "links/hardlink.h"
#include "links/junction.h"
#include "links/symlink.h"

namespace tnv {
namespace {

[[nodiscard]] ErrorCode AbsoluteSymlink(CommandCall& call, std::uint32_t mode) {
  std::u16string link(call.m_Path1);
  return CreateSymlink(link, call.m_Path2, mode);
}

// The relative commands work on full paths in the long-path form.
[[nodiscard]] ErrorCode RelativeSymlink(CommandCall& call, std::uint32_t mode) {
  return CreateSymlinkFromFullPaths(call.m_Path1, call.m_Path2, mode);
}

}  // namespace

ErrorCode CommandCreateDirectorySymlink(CommandCall& call) { return AbsoluteSymlink(call, kSymlinkDirectory); }

// Mode 0 sets neither the directory nor the relative bit.
ErrorCode CommandCreateFileSymlink(CommandCall& call) { return AbsoluteSymlink(call, 0); }

ErrorCode CommandCreateRelativeDirectorySymlink(CommandCall& call) {
  return RelativeSymlink(call, kSymlinkDirectory | kSymlinkRelative);
}

ErrorCode CommandCreateRelativeFileSymlink(CommandCall& call) { return RelativeSymlink(call, kSymlinkRelative); }

// Here path 1 is the existing file and path 2 the new name, the reverse of the symbolic link
// commands.
ErrorCode CommandCreateHardlink(CommandCall& call) { return CreateHardlink(call.m_Path1, call.m_Path2); }

ErrorCode CommandCreateJunction(CommandCall& call) { return CreateJunction(call.m_Path1, call.m_Path2); }

ErrorCode CommandCreateMountPoint(CommandCall& call) { return CreateMountPoint(call.m_Path1, call.m_Path2); }

// Path 2 is not used, yet the record must still carry a non-empty one, since ParseCommandLine
// rejects the line otherwise.
ErrorCode CommandDeleteMountPoint(CommandCall& call) { return RemoveMountPoint(call.m_Path1); }

}  // namespace tnv
