/*
 * The handlers pass both paths and the user's backup flag to the link engine and return its error
 * code; the symbolic link ones differ only in mode.
 */
#include "uachelper/replace_commands.h"

#include "engine/links/replace_link.h"
#include "settings/tnv_settings.h"

namespace tnv {
namespace {

// Read at each call, because the record loop loads the settings anew for each record's user.
bool BackupMode(const CommandCall& call) { return (call.m_Context.m_Store.Settings().gFlags & GF_BACKUP_MODE) != 0; }

// `mode` adds 1 for a directory link and 2 for a relative target, so 3 is both.
[[nodiscard]] ErrorCode Symlink(CommandCall& call, std::uint32_t mode) {
  return ReplaceSymlink(call.m_Path1, call.m_Path2, mode, BackupMode(call));
}

}  // namespace

ErrorCode CommandReplaceFileSymlink(CommandCall& call) { return Symlink(call, 0); }
ErrorCode CommandReplaceDirectorySymlink(CommandCall& call) { return Symlink(call, 1); }
ErrorCode CommandReplaceRelativeFileSymlink(CommandCall& call) { return Symlink(call, 2); }
ErrorCode CommandReplaceRelativeDirectorySymlink(CommandCall& call) { return Symlink(call, 3); }

ErrorCode CommandReplaceJunction(CommandCall& call) {
  return ReplaceJunction(call.m_Path1, call.m_Path2, BackupMode(call));
}

ErrorCode CommandReplaceMountPoint(CommandCall& call) {
  return ReplaceMountPoint(call.m_Path1, call.m_Path2, BackupMode(call));
}

}  // namespace tnv
