// Volumes as the hard-link grouping sees them: which volume a path lies on, a
// 32-bit serial that tells volumes apart, the file system's name, and whether
// the file system's file ids are identities (stable, with hard links), which
// is what NTFS means to the engine. On Linux a volume is a mounted file
// system; its root is where that file system is mounted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

struct VolumeInfo {
  // Windows: the volume serial number. Linux: a stable hash of the file
  // system's device number and statfs id; never 0xFFFFFFFF.
  std::uint32_t m_Serial = 0;
  // "NTFS", "FAT32", ...; on Linux the kernel's type name ("ext4", "xfs",
  // "tmpfs", "vfat", ...), or "" when the type is not known.
  std::u16string m_FileSystemName;
  // File ids are identities and hard links exist: NTFS on Windows; ext2/3/4,
  // xfs, btrfs, f2fs, tmpfs, zfs, ntfs3, jfs, reiserfs, nilfs2 and bcachefs on
  // Linux. FAT, exFAT, network and unknown file systems are not.
  bool m_FileIdsAreIdentities = false;
};

// The root of the volume that holds `path`. Linux: the top directory of the
// file system that holds the path's own name (a link at the end is not
// followed), found by climbing the path while the device stays the same; a
// path that does not exist counts as lying where its nearest existing
// ancestor lies. Never reads a directory.
[[nodiscard]] ErrorCode VolumeRootOf(std::u16string_view path, std::u16string& root);

// Serial, file-system name and identity of the volume whose root is `root`.
[[nodiscard]] ErrorCode QueryVolume(std::u16string_view root, VolumeInfo& out);

// The path that the server of a network file system uses itself for `path`:
// on Linux, for a path on an NFS mount, the exported path named by the mount
// table followed by the part of `path` below the mount point. kErrNotSupported
// when `path` is not on a network mount whose server path the mount table
// tells (SMB mounts name only the share, not its path on the server).
[[nodiscard]] ErrorCode NetworkServerPath(std::u16string_view path, std::u16string& serverPath);

}  // namespace tnv::platform
