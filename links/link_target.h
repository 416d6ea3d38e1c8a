// Reading the target of a junction, mount point or symbolic link, and turning
// a relative link target into an absolute path.
#pragma once

#include <string>
#include <string_view>

#include "links/link_kind.h"
#include "links/path_style.h"

namespace tnv {

// The link kind of `path` (never followed) and, when `target` is given, its
// target text: a junction's absolute target, a mount point's volume name, a
// symbolic link's text as stored (a relative text stays relative). Failures
// read as LinkKind::None and leave `target` alone.
LinkKind ReadLinkTarget(std::u16string_view path, std::u16string* target);

// How Linux link texts read: "/." and an absolute path is a junction to that
// path ("/./srv/data" gives "/srv/data", "/./" gives "/"); any other text is a
// symbolic link.
LinkKind DecodeLinkText(std::u16string_view text, std::u16string* target);

// Gives 0 when `result` holds an absolute form of the relative `target` taken
// from the directory of `linkPath` (the full path of the link), and 1 when the
// target is left as it is (absolute, a volume name, or `linkPath` has no
// directory part). In the Windows style the result carries the long-path
// prefix, except a UNC result that fits the shell's limit; a target of more
// than 260 characters is not resolved, only given the prefix when it lacks it.
[[nodiscard]] int ResolveLinkTarget(std::u16string_view linkPath, std::u16string_view target, std::u16string& result,
                                    PathStyle style = kNativePathStyle);

}  // namespace tnv
