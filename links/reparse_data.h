// What reparse data means as a link: its kind and its target text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "links/link_kind.h"
#include "platform/reparse_data.h"

namespace tnv {

// The flags word of a symbolic link made with `mode`: 1 for a relative link,
// plus 2 when the mode allows unprivileged creation.
constexpr std::uint32_t SymlinkReparseFlags(std::uint32_t mode) { return (mode >> 1) & 3; }

// Mount-point tag: a substitute name with a colon is a junction to a drive
// path, and the target is the name from its drive letter on ("\??\C:\data"
// gives "C:\data"); otherwise it is a mount point or other junction and the
// target is the substitute name with "\??\" turned into "\\?\". Symbolic-link
// tag: the print name without a leading "\\?\". Any other tag, or data whose
// names lie outside it, gives LinkKind::None and leaves `target` alone.
LinkKind ParseReparseData(std::span<const std::uint8_t> data, std::u16string* target);

}  // namespace tnv
