// The copy flags of the content copier: a 32-bit word chosen by the caller;
// bits not listed here are ignored.
#pragma once

#include <cstdint>

#include "engine/destination/destination_path.h"
#include "engine/model/job_options.h"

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

// Owner and group (then the set-id bits), and the access and default ACLs,
// as far as the process may set them (an ordinary copy, as cp -a keeps them;
// FCOPY_SECURITY carries the whole descriptor instead).
inline constexpr std::uint32_t FCOPY_KEEP_OWNER = 0x1000;
inline constexpr std::uint32_t FCOPY_KEEP_ACLS = 0x2000;

// The FCOPY_KEEP_* flags a job's options ask for (none in backup mode, which
// copies the whole descriptor).
inline std::uint32_t KeptSecurityFlags(const JobOptions& options) {
  if (options.m_BackupMode) return 0;
  return (options.m_KeepOwner ? FCOPY_KEEP_OWNER : 0) | (options.m_KeepAccessLists ? FCOPY_KEEP_ACLS : 0);
}

// What the unchanged test compares beside type, size, time and mode: what
// the run carries and can set.
inline MetadataScope CarriedMetadata(const JobOptions& options) {
  return {options.m_BackupMode || options.m_MayChangeOwner, !options.m_NoEa,
          options.m_BackupMode || options.m_KeepAccessLists};
}

// The three time flags together.
inline constexpr std::uint32_t FCOPY_ANY_TIME = FCOPY_ACCESS_TIME | FCOPY_WRITE_TIME | FCOPY_CREATION_TIME;

// What the single-item commands pass to give a fresh link its old self's
// attributes, security and times.
inline constexpr std::uint32_t kCopyFlagsLinkCarryOver = FCOPY_OPEN_REPARSE | FCOPY_DIRECTORY | FCOPY_SECURITY;

}  // namespace tnv
