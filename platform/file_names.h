// The names of one file, and how many names a file may have.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace tnv::platform {

// FindFirstFileNameW / FindNextFileNameW: every name of the file at `path`,
// each made a full path with the volume part of `path` in front. The Windows
// backend looks the two calls up at run time: a system without them (Wine)
// gives 127 (ERROR_PROC_NOT_FOUND). Linux cannot list the names of a file:
// 50 (ERROR_NOT_SUPPORTED); callers use the names their walk found instead.
[[nodiscard]] ErrorCode ListFileNames(std::u16string_view path, std::vector<std::u16string>& names);

// The most hard links a file may have on the file system that holds `path`:
// pathconf(_PC_LINK_MAX) on Linux (65,000 on ext4), 1023 on Windows (NTFS).
// A Linux caller sets FileInfoContainer::m_MaxLinks from it.
[[nodiscard]] ErrorCode HardLinkLimit(std::u16string_view path, std::uint32_t& limit);

}  // namespace tnv::platform
