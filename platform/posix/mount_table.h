// The process's mount table, /proc/self/mountinfo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tnv::platform {

struct MountEntry {
  std::uint64_t m_MountId = 0;
  unsigned m_Major = 0;  // the file system's device numbers (st_dev)
  unsigned m_Minor = 0;
  std::string m_Root;        // the directory of the file system mounted here ("/" for its root)
  std::string m_MountPoint;  // where it is mounted, relative to the process's root
};

// The mounts in the kernel's order (parents before the mounts on top of
// them). False when the table cannot be read.
bool ReadMountTable(std::vector<MountEntry>& out);

// One line of the table; false when it is not well formed. Octal escapes
// ("\040" for a space) in the root and mount point are decoded.
bool ParseMountLine(const std::string& line, MountEntry& out);

}  // namespace tnv::platform
