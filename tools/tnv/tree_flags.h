// The options of a tree command's jobs, from its command line and the user's
// settings ("gFlags"): an option wins over a setting.
#pragma once

#include <cstdint>

#include "engine/model/job_options.h"
#include "tools/tnv/tree_options.h"

namespace tnv::tool {

// Outer links: --outer, else the setting's GF_OUTER_UNROLL / GF_OUTER_SPLICE
// (crop when neither). Links: --relative-links makes every re-made symbolic
// link relative, --absolute-links (or GF_ABSOLUTE_SYMLINKS) every one
// absolute; with neither, each keeps the form its source link had, as cp and
// rsync users expect. --backup-mode (or GF_BACKUP_MODE) carries security;
// --merge-duplicates merges on the fly; --no-xattrs leaves extended
// attributes out, --no-owner the owner and group, --no-acls the ACLs (each
// kept by default as far as the user may set it); a log file asks for the log. Symbolic links never need a
// privilege here.
JobOptions ComputeJobOptions(const TreeOptions& options, std::uint32_t gFlags);

}  // namespace tnv::tool
