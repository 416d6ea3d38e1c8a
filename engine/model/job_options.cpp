/*
 * Turns the two option words of a job into the fields of JobOptions and back. Decode tests the
 * named bits one by one and puts the remaining bits aside; Flags and Flags2 rebuild the words from
 * both. A named bit therefore has three places to keep in step: its mask, Decode and the word's
 * rebuilding method.
 */
#include "engine/model/job_options.h"

#include "report/operation_log.h"

namespace tnv {
namespace {

// The two constants come from different headers, so the build stops if one changes alone.
static_assert(kFlagJsonLog == kLogJsonBit, "the log's JSON bit is the job's");

// A bit missing from this mask would also land in m_OtherFlags, and clearing its field would no
// longer clear it in the word.
constexpr std::uint32_t kNamedFlags = kFlagRelativeSymlinks | kFlagSymlinkToSource | kFlagUnroll | kFlagSplice |
                                      kFlagSkipFiles | kFlagFindFirstFileWalk | kFlagJsonLog |
                                      kFlagKeepRelativeness | kFlagBackupMode | kLogThresholdBits;
constexpr std::uint32_t kNamedFlags2 = kFlags2LinkFiles | kFlags2MergeDuplicates | kFlags2NoStreams | kFlags2NoEa |
                                       kFlags2WriteLog | kFlags2Relink | kFlags2UnprivilegedSymlinks | kFlags2Plan;

bool Has(std::uint32_t word, std::uint32_t bit) { return (word & bit) != 0; }
std::uint32_t BitIf(bool set, std::uint32_t bit) { return set ? bit : 0; }

OuterLinkHandling OuterLinksOf(std::uint32_t flags) {
  const bool unroll = Has(flags, kFlagUnroll);
  const bool splice = Has(flags, kFlagSplice);
  if (unroll) return splice ? OuterLinkHandling::UnrollSpliceRest : OuterLinkHandling::Unroll;
  return splice ? OuterLinkHandling::Splice : OuterLinkHandling::Crop;
}

}  // namespace

// Flags 0x382 gives m_RelativeSymlinks (0x2), UnrollSpliceRest (0x100 and 0x200) and m_OtherFlags
// 0x80. Fields outside the words, such as m_MountPoints, keep their defaults.
JobOptions JobOptions::Decode(std::uint32_t flags, std::uint32_t flags2) {
  JobOptions o;
  o.m_RelativeSymlinks = Has(flags, kFlagRelativeSymlinks);
  o.m_SymlinkToSource = Has(flags, kFlagSymlinkToSource);
  o.m_OuterLinks = OuterLinksOf(flags);
  o.m_SkipFiles = Has(flags, kFlagSkipFiles);
  o.m_FindFirstFileWalk = Has(flags, kFlagFindFirstFileWalk);
  o.m_JsonLog = Has(flags, kFlagJsonLog);
  o.m_KeepRelativeness = Has(flags, kFlagKeepRelativeness);
  o.m_BackupMode = Has(flags, kFlagBackupMode);
  o.m_LogThreshold = flags & kLogThresholdBits;
  o.m_LinkFiles = Has(flags2, kFlags2LinkFiles);
  o.m_MergeDuplicates = Has(flags2, kFlags2MergeDuplicates);
  o.m_NoStreams = Has(flags2, kFlags2NoStreams);
  o.m_NoEa = Has(flags2, kFlags2NoEa);
  o.m_WriteLog = Has(flags2, kFlags2WriteLog);
  o.m_Relink = Has(flags2, kFlags2Relink);
  o.m_UnprivilegedSymlinks = Has(flags2, kFlags2UnprivilegedSymlinks);
  o.m_Plan = Has(flags2, kFlags2Plan);
  o.m_OtherFlags = flags & ~kNamedFlags;
  o.m_OtherFlags2 = flags2 & ~kNamedFlags2;
  return o;
}

// The mask is applied again because m_OtherFlags is a public field: a named bit put there must not
// switch on an option whose own field is off.
std::uint32_t JobOptions::Flags() const {
  return (m_OtherFlags & ~kNamedFlags) | BitIf(m_RelativeSymlinks, kFlagRelativeSymlinks) |
         BitIf(m_SymlinkToSource, kFlagSymlinkToSource) | BitIf(UnrollsOuterLinks(), kFlagUnroll) |
         BitIf(SplicesOuterLinks(), kFlagSplice) | BitIf(m_SkipFiles, kFlagSkipFiles) |
         BitIf(m_FindFirstFileWalk, kFlagFindFirstFileWalk) | BitIf(m_JsonLog, kFlagJsonLog) |
         BitIf(m_KeepRelativeness, kFlagKeepRelativeness) | BitIf(m_BackupMode, kFlagBackupMode) |
         (m_LogThreshold & kLogThresholdBits);
}

std::uint32_t JobOptions::Flags2() const {
  return (m_OtherFlags2 & ~kNamedFlags2) | BitIf(m_LinkFiles, kFlags2LinkFiles) |
         BitIf(m_MergeDuplicates, kFlags2MergeDuplicates) | BitIf(m_NoStreams, kFlags2NoStreams) |
         BitIf(m_NoEa, kFlags2NoEa) | BitIf(m_WriteLog, kFlags2WriteLog) | BitIf(m_Relink, kFlags2Relink) |
         BitIf(m_UnprivilegedSymlinks, kFlags2UnprivilegedSymlinks) | BitIf(m_Plan, kFlags2Plan);
}

}  // namespace tnv
