// The copy flags of the content copier: a 32-bit word chosen by the caller;
// bits not listed here are ignored.
#pragma once

#include <cstdint>

namespace tnv {

// Leave an existing destination alone when its stream total and last-write
// time match the source's.
inline constexpr std::uint32_t FCOPY_SKIP_UNCHANGED = 0x0001;
// Backup semantics and the rights to read and write owner, group and access
// lists; copies the security descriptor.
inline constexpr std::uint32_t FCOPY_SECURITY = 0x0010;
// The item is a directory (which must exist at the destination already).
inline constexpr std::uint32_t FCOPY_DIRECTORY = 0x0020;
inline constexpr std::uint32_t FCOPY_ACCESS_TIME = 0x0040;
inline constexpr std::uint32_t FCOPY_WRITE_TIME = 0x0080;
inline constexpr std::uint32_t FCOPY_CREATION_TIME = 0x0100;
inline constexpr std::uint32_t FCOPY_NO_STREAMS = 0x0200;
inline constexpr std::uint32_t FCOPY_NO_EA = 0x0400;
// A junction, symbolic link or mount point is copied as itself, never
// followed, on both sides.
inline constexpr std::uint32_t FCOPY_OPEN_REPARSE = 0x0800;

// The three time flags together.
inline constexpr std::uint32_t FCOPY_ANY_TIME = FCOPY_ACCESS_TIME | FCOPY_WRITE_TIME | FCOPY_CREATION_TIME;

// What the single-item commands pass to give a fresh link its old self's
// attributes, security and times.
inline constexpr std::uint32_t kCopyFlagsLinkCarryOver = FCOPY_OPEN_REPARSE | FCOPY_DIRECTORY | FCOPY_SECURITY;

}  // namespace tnv
