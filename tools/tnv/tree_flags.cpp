#include "tools/tnv/tree_flags.h"

#include "settings/tnv_settings.h"

namespace tnv::tool {

JobOptions ComputeJobOptions(const TreeOptions& options, std::uint32_t gFlags) {
  JobOptions out;
  // With neither option nor setting, outer links are spliced: a user of cp -a
  // or rsync -a expects every link of the source to arrive, and cropping
  // would leave out, say, the relative links of /usr/share/doc that lead to
  // a sibling folder.
  OuterLinks outer = OuterLinks::Splice;
  if (options.m_Outer) {
    outer = *options.m_Outer;
  } else if ((gFlags & GF_OUTER_UNROLL) != 0) {
    outer = OuterLinks::Unroll;
  } else if ((gFlags & GF_OUTER_SPLICE) != 0) {
    outer = OuterLinks::Splice;
  } else if ((gFlags & GF_OUTER_CROP) != 0) {
    outer = OuterLinks::Crop;
  }
  switch (outer) {
    case OuterLinks::Crop: out.m_OuterLinks = OuterLinkHandling::Crop; break;
    case OuterLinks::Splice: out.m_OuterLinks = OuterLinkHandling::Splice; break;
    case OuterLinks::Unroll: out.m_OuterLinks = OuterLinkHandling::Unroll; break;
  }

  switch (options.m_Mounts) {
    case MountPoints::Descend: out.m_MountPoints = MountPointHandling::Descend; break;
    case MountPoints::LeaveOut: out.m_MountPoints = MountPointHandling::LeaveOut; break;
    case MountPoints::Replicate: out.m_MountPoints = MountPointHandling::Replicate; break;
  }

  const bool absolute = options.m_AbsoluteLinks.value_or((gFlags & GF_ABSOLUTE_SYMLINKS) != 0);
  if (!absolute) {
    out.m_RelativeSymlinks = true;
    // Neither option nor setting: each link keeps its own form.
    if (!options.m_AbsoluteLinks.has_value()) out.m_KeepRelativeness = true;
  }
  if (options.m_BackupMode.value_or((gFlags & GF_BACKUP_MODE) != 0)) out.m_BackupMode = true;
  if (options.m_Symbolic) out.m_SymlinkToSource = true;

  if (options.m_MergeDuplicates) out.m_MergeDuplicates = true;
  if (options.m_NoXattrs) out.m_NoEa = true;
  // Owner, group and ACLs arrive as cp -a and rsync -aAX keep them.
  out.m_KeepOwner = !options.m_NoOwner;
  out.m_KeepAccessLists = !options.m_NoAcls;
  if (!options.m_LogFile.empty()) out.m_WriteLog = true;
  out.m_UnprivilegedSymlinks = true;
  return out;
}

}  // namespace tnv::tool
