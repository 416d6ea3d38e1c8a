// One item that is no folder copied as `cp -a FILE DEST` copies it: a file by
// the content copier with the tree copy's metadata rules, a symbolic link as
// itself with its target text unchanged. The tree copy's counterpart for an
// operand that is not a tree.
#pragma once

#include <string_view>

#include "engine/copy/copy_file_full.h"
#include "engine/destination/destination_tree.h"
#include "engine/model/job_options.h"
#include "report/result_recorder.h"

namespace tnv {

// The content copier's flags for such a copy: those of a tree copy's file,
// except that an existing destination is always written, as cp writes it.
std::uint32_t SingleFileCopyFlags(const JobOptions& options);

// Copies `source` (a file, or a symbolic link taken as itself) to
// `destination` (full paths), every change through `tree`, and records the
// item's outcome (copied, or the symbolic link made, or failed) with
// `record`. An existing destination name that is no folder is replaced: a
// file is written over, as cp writes over it; a link or another kind of item
// goes first.
void CopySingleItem(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                    const JobOptions& options, SecurityBuffer& security, ResultRecorder& record);

}  // namespace tnv
