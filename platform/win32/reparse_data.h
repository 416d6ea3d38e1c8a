// The reparse data the link operations read and write, in the layout NTFS
// stores: an 8-byte header (tag, data length, reserved), then the name
// offsets and lengths (and, for symbolic links, a flags word), then the path
// buffer with the names in UTF-16.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tnv::platform::win32 {

inline constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003u;
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000Cu;
inline constexpr DWORD kFsctlGetReparsePoint = 0x900A8;
inline constexpr DWORD kFsctlSetReparsePoint = 0x900A4;
// Reads go into 17000 bytes: more than the 16 KiB NTFS allows a reparse point.
inline constexpr std::size_t kReparseReadBufferBytes = 17000;

inline constexpr std::size_t kReparseHeaderBytes = 8;
inline constexpr std::size_t kMountPointPathBufferOffset = 16;
inline constexpr std::size_t kSymlinkPathBufferOffset = 20;

inline void PutLe16(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}
inline void PutLe32(unsigned char* at, std::uint32_t value) {
  PutLe16(at, value & 0xFFFF);
  PutLe16(at + 2, value >> 16);
}

}  // namespace tnv::platform::win32
