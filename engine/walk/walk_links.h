// The link reading the walk needs, in one place.
#pragma once

#include <string>
#include <string_view>

#include "links/link_kind.h"
#include "platform/error_codes.h"

namespace tnv {

// Kind and target of the link at `path` (kind None and an empty target when
// it is not a link or cannot be read).
LinkKind ReadWalkLink(std::u16string_view path, std::u16string& target);

// The absolute, canonical form of a relative symbolic-link target, taken from
// the folder of `linkPath`.
[[nodiscard]] ErrorCode ResolveWalkLinkTarget(std::u16string_view linkPath, std::u16string_view target, std::u16string& out);

}  // namespace tnv
