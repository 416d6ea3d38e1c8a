// The NTFS reparse data of junctions, mount points and symbolic links, as
// FSCTL_SET_REPARSE_POINT takes it and FSCTL_GET_REPARSE_POINT gives it. All
// integers little-endian:
//
//   tag (32) | data length (16) | reserved (16) |
//   substitute offset (16) | substitute length (16) | print offset (16) | print length (16) |
//   [flags (32), symbolic links only] | path buffer (UTF-16 names)
//
// Offsets are relative to the path buffer, which begins 16 bytes into the
// data for the mount-point tag and 20 bytes into it for the symbolic-link tag.
// Plain data on every platform, so that its layout is tested everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tnv::platform {

inline constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003;  // junctions and volume mount points
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000C;
inline constexpr std::uint32_t kSymlinkFlagRelative = 1;
// The buffer a reparse point is read into.
inline constexpr std::size_t kReparseReadBufferSize = 17000;

// A junction's data: substitute name, NUL, print name, NUL; the data length
// is 12 plus both names' byte lengths, the buffer 8 bytes longer.
std::vector<std::uint8_t> BuildMountPointReparseData(std::u16string_view substituteName, std::u16string_view printName);

// A symbolic link's data: print name, then substitute name (its offset is the
// print name's length), `flags` after the name fields.
std::vector<std::uint8_t> BuildSymlinkReparseData(std::u16string_view printName, std::u16string_view substituteName,
                                                  std::uint32_t flags);

// What reparse data holds. For a tag other than the two above only the tag.
struct ReparseNames {
  std::uint32_t m_Tag = 0;
  std::u16string m_SubstituteName;
  std::u16string m_PrintName;
  std::uint32_t m_Flags = 0;
};

// False when the data is too short or its names lie outside it. Each name is
// cut to a path buffer's worth of characters.
bool ReadReparseNames(std::span<const std::uint8_t> data, ReparseNames& out);

}  // namespace tnv::platform
