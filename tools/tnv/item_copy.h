// `tnv copy FILE... DEST`: operands that are no folders, copied as `cp -a`
// copies them, each through the destination tree of the folder it lands in.
#pragma once

#include <optional>
#include <string>

#include "engine/model/job_options.h"
#include "tools/tnv/tree_options.h"

namespace tnv::tool {

// Whether the SOURCE operands are files (or symbolic links that lead to no
// folder), which RunItemCopy copies; folders among them as well is a mix.
// Operands that do not exist count as neither: the tree command's checks
// name them.
enum class SourceKinds { Trees, Items, Mixed };
SourceKinds ClassifySources(const TreeOptions& options);

// Copies the file operands by cp's rules: one FILE and a DEST that is no
// existing folder (or -T): DEST is the copy's name; otherwise each lands in
// DEST/<name>, and several FILEs with a DEST that is no folder are a usage
// error. A symbolic link is copied as itself (cp -P). Refused before
// anything changes (exit 2): a missing FILE, a FILE that is DEST itself or
// another name of it (the same file), two FILEs of one name, a DEST whose
// folder is missing, a DEST that is a folder under -T, and the options a
// single item cannot carry (--log, --argument-file). Prints the report
// (table or --json) as a tree copy does; gives the exit status.
int RunItemCopy(const TreeOptions& options, const std::string& name, const JobOptions& jobOptions);

}  // namespace tnv::tool
