// The process's mount table (/proc/self/mountinfo): where each file system is
// mounted, which mount id the kernel gave it, and what the table tells beyond
// that: the type and the source it was mounted from, which name a volume's
// file system and a network mount's server path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tnv::platform {

struct MountEntry {
  std::uint64_t m_MountId = 0;
  std::uint32_t m_Major = 0;  // the file system's device numbers (st_dev)
  std::uint32_t m_Minor = 0;
  std::string m_Root;        // the directory of the file system mounted here ("/" for its root)
  std::string m_MountPoint;  // where it is mounted, relative to the process's root
  std::string m_Type;        // "ext4", "nfs4", "cifs", ...
  std::string m_Source;      // "/dev/sda1", "server:/export", "//server/share", ...
};

// Parses the text of a mountinfo file, in the kernel's order (parents before
// the mounts on top of them); malformed lines are left out. The kernel's
// octal escapes ("\040" for a space) are decoded.
std::vector<MountEntry> ParseMountTable(std::string_view text);

// Reads /proc/self/mountinfo. False (and `out` empty) when it cannot be read.
bool ReadMountTable(std::vector<MountEntry>& out);

// The mount of device (major, minor) whose mount point is the longest
// component-wise prefix of `path`, or null.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::uint32_t major, std::uint32_t minor,
                            std::string_view path);

// `path` below `mountPoint` ("" when equal; no leading '/'), or false when
// `mountPoint` is not a component-wise prefix of `path`.
bool RelativeToMountPoint(std::string_view path, std::string_view mountPoint, std::string& rest);

// The server's own path for `rest` below an NFS mount: the export path of the
// source ("server:/export"), the mounted directory within it, then `rest`.
// False for any other type (an SMB source names the share, not its path on
// the server) and for a source without a path.
bool NfsServerPath(const MountEntry& mount, std::string_view rest, std::string& serverPath);

}  // namespace tnv::platform
