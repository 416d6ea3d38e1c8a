// A destination file whose content and times are current but whose metadata
// is not gets that metadata in place: rewriting the content would change
// nothing the user sees except the time it takes.
#pragma once

#include <string_view>

#include "engine/copy/copy_file_full.h"
#include "engine/destination/destination_path.h"
#include "engine/destination/destination_tree.h"

namespace tnv {

// How an owner that differs is given. The whole security record is the copy
// of security (--backup-mode): owner, group, set-id bits, ACLs and every
// `security.` label, the SELinux label too. An ordinary copy that keeps the
// owner, as cp -a keeps it, gives owner and group and their set-id bits only;
// the ACLs follow where the run carries them, and the label stays the one
// the policy gave the destination.
enum class OwnerCarry { WholeSecurity, OwnerAndGroup };

// Gives `destination` what `metadata` found different from `source`: the
// permission bits, the owner and group (as `owner` says), the ACLs and the
// extended attributes, whose sets become the source's (the destination's
// others go).
// Every change goes through `tree`. 0, or the first failure's error.
[[nodiscard]] ErrorCode CarryMetadataInPlace(DestinationTree& tree, std::u16string_view source,
                                             std::u16string_view destination, const MetadataComparison& metadata,
                                             SecurityBuffer& security,
                                             OwnerCarry owner = OwnerCarry::WholeSecurity);

}  // namespace tnv
