/*
 * Removes the directory path 1 names and gives the platform's error code.
 */
#include "platform/remove_directory.h"
#include "uachelper/commands.h"

namespace tnv {

ErrorCode CommandRemoveDirectory(CommandCall& call) { return platform::RemoveDirectory(call.m_Path1); }

}  // namespace tnv
