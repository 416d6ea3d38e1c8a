// What a job asks of the tree operations, decoded once from its two option
// words where the job is read or built, so that no operation tests a bit of
// its own. Named as coreutils names the fields of its copy options.
//
// The job format keeps the two words, and the struct gives them back bit for
// bit: the bits no operation looks at travel along untouched, so a job that
// is read and written again is the same job.
#pragma once

#include <cstdint>

namespace tnv {

// Bits of the first option word.
inline constexpr std::uint32_t kFlagRelativeSymlinks = 0x2;
inline constexpr std::uint32_t kFlagSymlinkToSource = 0x8;
inline constexpr std::uint32_t kFlagUnroll = 0x100;
inline constexpr std::uint32_t kFlagSplice = 0x200;
inline constexpr std::uint32_t kFlagSkipFiles = 0x800;
inline constexpr std::uint32_t kFlagFindFirstFileWalk = 0x1000;
inline constexpr std::uint32_t kFlagJsonLog = 0x2000;
inline constexpr std::uint32_t kFlagKeepRelativeness = 0x4000;
inline constexpr std::uint32_t kFlagBackupMode = 0x8000;
// Bits of the second option word.
inline constexpr std::uint32_t kFlags2LinkFiles = 0x1;
inline constexpr std::uint32_t kFlags2MergeDuplicates = 0x2;
inline constexpr std::uint32_t kFlags2NoStreams = 0x4;
inline constexpr std::uint32_t kFlags2NoEa = 0x8;
inline constexpr std::uint32_t kFlags2WriteLog = 0x20;
inline constexpr std::uint32_t kFlags2Relink = 0x40;
inline constexpr std::uint32_t kFlags2UnprivilegedSymlinks = 0x80;
// Our own bit, never written by the shell extension: the tree operations
// plan instead of acting. Every change is skipped and taken as done, and
// still logged and counted as the real run would (see engine/plan/plan_mode.h).
inline constexpr std::uint32_t kFlags2Plan = 0x100000;

// What becomes of a link whose target lies outside every source tree. The
// walk's unrolling and the replication's splicing are two independent
// choices of the job; a job may ask for both.
enum class OuterLinkHandling : std::uint8_t {
  Crop,    // left out (unless an outer pattern matches it)
  Splice,  // re-made pointing at the same target
  Unroll,  // walked through: its target is copied in its place; what cannot be is left out
  UnrollSpliceRest,  // walked through; what cannot be is re-made as it is
};

// What becomes of a mount point inside a source tree. A job read from its
// option words replicates them, as the helper always has; tnv walks into
// them unless told otherwise, as cp -a and rsync -a do.
enum class MountPointHandling : std::uint8_t {
  Replicate,  // re-made at the destination as a mount of the same tree
  Descend,    // walked as a plain folder: the mounted tree's content is copied
  LeaveOut,   // left out, logged and counted (one file system)
};

struct JobOptions {
  // --- The first word ------------------------------------------------------

  // Re-made symbolic links are relative (unless m_KeepRelativeness).
  bool m_RelativeSymlinks = false;
  // The clone and the mirror make symbolic links to the source files instead
  // of hard links.
  bool m_SymlinkToSource = false;
  OuterLinkHandling m_OuterLinks = OuterLinkHandling::Crop;
  // The tree operations leave the files alone: directories and links only.
  bool m_SkipFiles = false;
  // The walk opens every file (the FindFirstFile form), so link counts are
  // known; the walk sets it itself at a network anchor.
  bool m_FindFirstFileWalk = false;
  bool m_JsonLog = false;
  // A re-made symbolic link is relative exactly when its source link was.
  bool m_KeepRelativeness = false;
  // Backup mode: security is read and written, files are opened with backup
  // semantics. In a job handed to the helper the same bit asks the helper to
  // walk the sources itself (see WalkRequested).
  bool m_BackupMode = false;
  // The smallest level a log line needs (0, 0x10, 0x400 or 0x410).
  std::uint32_t m_LogThreshold = 0;

  // --- The second word -----------------------------------------------------

  // The mirror links its files to their sources instead of copying them.
  bool m_LinkFiles = false;
  bool m_MergeDuplicates = false;
  bool m_NoStreams = false;
  bool m_NoEa = false;
  bool m_WriteLog = false;
  // The mirror makes unchanged destination files names of the source file.
  bool m_Relink = false;
  bool m_UnprivilegedSymlinks = false;
  // Every change is planned, not made.
  bool m_Plan = false;

  // --- Not in the option words ----------------------------------------------

  MountPointHandling m_MountPoints = MountPointHandling::Replicate;
  // Outside backup mode, copies keep their source's owner and group (then
  // its set-id bits) and its ACLs as far as the process may set them. The
  // helper's jobs have neither, so they keep their meaning.
  bool m_KeepOwner = false;
  bool m_KeepAccessLists = false;

  // --- Bits no operation looks at, kept for the job ------------------------

  std::uint32_t m_OtherFlags = 0x80;  // the first word's default
  std::uint32_t m_OtherFlags2 = 0;

  // The struct of two option words, and the words back.
  static JobOptions Decode(std::uint32_t flags, std::uint32_t flags2);
  std::uint32_t Flags() const;
  std::uint32_t Flags2() const;

  bool UnrollsOuterLinks() const {
    return m_OuterLinks == OuterLinkHandling::Unroll || m_OuterLinks == OuterLinkHandling::UnrollSpliceRest;
  }
  bool SplicesOuterLinks() const {
    return m_OuterLinks == OuterLinkHandling::Splice || m_OuterLinks == OuterLinkHandling::UnrollSpliceRest;
  }
  // The helper walks a job's sources itself when the job is in backup mode.
  bool WalkRequested() const { return m_BackupMode; }
};

}  // namespace tnv
