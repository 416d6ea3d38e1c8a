// Creating one symbolic link, to a file or a directory, with an absolute
// target or one relative to the link's own directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/link_place.h"
#include "links/path_style.h"
#include "platform/error_codes.h"

namespace tnv {

// Bits of the mode a caller chooses.
inline constexpr std::uint32_t kSymlinkDirectory = 0x1;     // a directory link; clear: a file link
inline constexpr std::uint32_t kSymlinkRelative = 0x2;      // store the target relative to the link
inline constexpr std::uint32_t kSymlinkUnprivileged = 0x4;  // creation without the symbolic-link privilege
inline constexpr std::uint32_t kSymlinkRawWrite = 0x2000000;  // write the link's data directly

// Creates the link. `link` is where it goes and, for a relative link, the
// place its target is computed from; with `alternative` (non-empty) the link
// is made there instead, always by the raw write, while the target is still
// computed from `link`. A relative target that cannot be expressed (another
// volume, too long) is stored absolute, without an error. Gives 0 or an error
// code (183 when the name exists); a failure leaves nothing behind and never
// touches the target. In the Windows style a link path of more than 260
// characters without the long-path prefix gets it in `link`.
[[nodiscard]] ErrorCode CreateSymlink(std::u16string& link, std::u16string_view target, std::uint32_t mode,
                                      std::u16string_view alternative = {});

// The same, made at `place` (see link_place.h).
[[nodiscard]] ErrorCode CreateSymlink(LinkPlace& place, std::u16string& link, std::u16string_view target,
                                      std::uint32_t mode, std::u16string_view alternative = {});

// The raw write: the print name is `target` as given for a relative mode,
// else its full path; 183 when the name exists (left untouched).
[[nodiscard]] ErrorCode WriteSymlinkReparse(std::u16string_view link, std::u16string_view target, std::uint32_t mode);
[[nodiscard]] ErrorCode WriteSymlinkReparse(LinkPlace& place, std::u16string_view link, std::u16string_view target,
                                            std::uint32_t mode);

// The text-only steps, for both path styles.

// The relative text of a link at `link` to `target`, both full paths: from
// the link's directory, with a leading ".\" left out (a leading ".." stays).
// False when there is none: different roots, or a path too long for the
// shell's functions.
bool RelativeSymlinkText(std::u16string_view link, std::u16string_view target, bool directory, PathStyle style,
                         std::u16string& text);

// The form of a path an absolute link is made with: a path with the prefix
// that fits the shell's limit is used without it (unless it names a volume);
// a longer one without the prefix gets it, in place.
std::u16string_view AbsoluteLinkForm(std::u16string& path, PathStyle style);

// The substitute name the raw write stores beside the print name.
std::u16string SymlinkSubstituteName(std::u16string_view printName, bool relative, PathStyle style);

}  // namespace tnv
