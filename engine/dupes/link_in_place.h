// Merging files of equal content in place: a name of one file becomes a
// further name of another, without a moment in which the name is missing or
// a failure that loses it.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/destination/destination_tree.h"
#include "platform/error_codes.h"

namespace tnv {

// Makes `name` a further name of the file `keep`. The link is made at a
// temporary name in `name`'s own folder and renamed over `name`, so that
// every failure leaves `name` the file it was (the temporary name is taken
// away again). `name` must still be the file the walk saw (`walkedIndex`, its
// identity) when the rename comes: a file put there since is never replaced
// (kErrFileExists then). The folder keeps its write and access times: the
// merge changed no name the user sees. 0, kErrAlreadyExists when `name` is
// already that file, or the first failing step's error. Every change goes
// through `tree`.
[[nodiscard]] ErrorCode ReplaceByHardLink(DestinationTree& tree, std::u16string_view keep, std::u16string_view name,
                                          std::uint64_t walkedIndex);

}  // namespace tnv
