// Running processes: the snapshot that the Explorer restart and the module
// scanner walk, the modules a process has loaded, and ending a process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_codes.h"

namespace tnv::platform {

struct ProcessEntry {
  std::uint32_t m_Pid = 0;
  std::u16string m_ImageName;  // as the process reports it; empty for the idle process
};

// How the snapshot's buffer grows on Windows: the first query's size in
// bytes, and what each retry adds while the list does not fit. The scanner
// and the Explorer restart each have their own.
struct SnapshotSizes {
  std::uint32_t m_First = 0;
  std::uint32_t m_Step = 0;
};
inline constexpr SnapshotSizes kScannerSnapshot{0x20000, 0x10000};
inline constexpr SnapshotSizes kExplorerRestartSnapshot{0x80000, 0x20000};

// A snapshot of all processes, in the system's order.
ErrorCode ListProcesses(std::vector<ProcessEntry>& out, SnapshotSizes sizes = kScannerSnapshot);

// Full paths of the modules loaded into a process, in load order (on Linux:
// the files mapped into it, each once). Fails with 5 when the process may not
// be read, 87 when it is gone.
ErrorCode ListProcessModules(std::uint32_t pid, std::vector<std::u16string>& out);

// Ends a process. Linux cannot impose an exit code from outside: the process
// is killed and `exitCode` is ignored there.
ErrorCode TerminateProcessById(std::uint32_t pid, std::uint32_t exitCode);

std::uint32_t CurrentProcessId();

// Full path of the running program.
std::u16string CurrentProgramPath();

}  // namespace tnv::platform
