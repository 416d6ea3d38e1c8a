// The NTFS reparse data of junctions, mount points and symbolic links, as the
// Windows backend writes it with FSCTL_SET_REPARSE_POINT and reads it with
// FSCTL_GET_REPARSE_POINT. All integers little-endian:
//
//   tag (32) | data length (16) | reserved (16) |
//   substitute offset (16) | substitute length (16) | print offset (16) | print length (16) |
//   [flags (32), symbolic links only] | path buffer (UTF-16 names)
//
// Offsets are relative to the path buffer, which begins 16 bytes into the
// data for the mount-point tag and 20 bytes into it for the symbolic-link tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "links/link_kind.h"

namespace tnv {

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

// The flags word of a symbolic link made with `mode`: 1 for a relative link,
// plus 2 when the mode allows unprivileged creation.
constexpr std::uint32_t SymlinkReparseFlags(std::uint32_t mode) { return (mode >> 1) & 3; }

// Reads reparse data back. Mount-point tag: a substitute name with a colon is
// a junction to a drive path, and the target is the name from its drive
// letter on ("\??\C:\data" gives "C:\data"); otherwise it is a mount point or
// other junction and the target is the substitute name with "\??\" turned into
// "\\?\". Symbolic-link tag: the print name without a leading "\\?\". Any other
// tag, or data whose names lie outside it, gives LinkKind::None.
LinkKind ParseReparseData(std::span<const std::uint8_t> data, std::u16string* target);

}  // namespace tnv
