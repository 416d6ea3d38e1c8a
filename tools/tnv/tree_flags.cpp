#include "tools/tnv/tree_flags.h"

#include "engine/model/file_info_container.h"
#include "settings/tnv_settings.h"

namespace tnv::tool {

JobFlags ComputeJobFlags(const TreeOptions& options, std::uint32_t gFlags) {
  JobFlags out;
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
  if (outer == OuterLinks::Unroll) out.m_Flags |= kFlagUnroll;
  if (outer == OuterLinks::Splice) out.m_Flags |= kFlagSplice;

  const bool absolute = options.m_AbsoluteLinks.value_or((gFlags & GF_ABSOLUTE_SYMLINKS) != 0);
  if (!absolute) {
    out.m_Flags |= kFlagRelativeSymlinks;
    // Neither option nor setting: each link keeps its own form.
    if (!options.m_AbsoluteLinks.has_value()) out.m_Flags |= kFlagKeepRelativeness;
  }
  if (options.m_BackupMode.value_or((gFlags & GF_BACKUP_MODE) != 0)) out.m_Flags |= kFlagBackupMode;
  if (options.m_Symbolic) out.m_Flags |= kFlagSymlinkToSource;

  if (options.m_MergeDuplicates) out.m_Flags2 |= kFlags2MergeDuplicates;
  if (options.m_NoXattrs) out.m_Flags2 |= kFlags2NoEa;
  if (!options.m_LogFile.empty()) out.m_Flags2 |= kFlags2WriteLog;
  out.m_Flags2 |= kFlags2UnprivilegedSymlinks;
  return out;
}

}  // namespace tnv::tool
