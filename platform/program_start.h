// Starting other programs for the configuration program: the helper with
// administrator rights (waited for) and a program without waiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

// Runs `program` with the single argument `argument` in `folder` with
// administrator rights and waits without a time limit for it to end;
// `exitCode` receives its exit code. On Windows through the shell (the
// program's manifest raises the elevation prompt), hidden. On Linux through
// pkexec, or directly when the process already runs as root. Fails (with no
// process left to wait for) when the program or pkexec cannot be started or
// the user declines the elevation prompt.
[[nodiscard]] ErrorCode RunProgramElevated(std::u16string_view program, std::u16string_view argument, std::u16string_view folder,
                             std::uint32_t& exitCode);

// The program that stands for the desktop shell (Explorer): the Windows
// folder's "explorer.exe". Fails with 50 where there is no such program.
[[nodiscard]] ErrorCode DesktopShellPath(std::u16string& out);

// Starts `program` without arguments and without waiting for it.
[[nodiscard]] ErrorCode StartProgram(std::u16string_view program);


}  // namespace tnv::platform
