// How the engine compares paths: by the platform's rule for names (without
// case on Windows, where NTFS names compare without case, folding only the
// ASCII letters A to Z, so "A" equals "a" but "Ä" does not equal "ä"; exactly,
// unit by unit, on Linux, where names are bytes and /t/A and /t/a are two
// trees), and containment as a test of whole leading components, so that
// C:\src2 is not inside C:\src and /v/src2/x is not inside /v/src.
//
// Anchors, the walk's root and link tests, and the tree copy's root bookkeeping
// all compare through these two, so that a path never reaches the wrong
// destination because of case or a shared leading text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "links/path_style.h"

namespace tnv {

// Whether two paths name the same place by the style's rule for names.
bool PathsEqual(std::u16string_view a, std::u16string_view b, PathStyle style = kNativePathStyle);

// Whether `needle` is `haystack` itself or one of its ancestors: the needle's
// components are the first components of the haystack (a needle that ends in
// a separator, such as a volume root, is a whole component by itself). Gives
// the position in `haystack` just after the needle, or none. An empty needle
// is contained at the start. In the Windows style a long-path prefix ("\\?\")
// that only one of the two carries is passed over, so "C:\data" contains
// "\\?\C:\data\x" at the same components.
std::optional<std::size_t> PathContains(std::u16string_view haystack, std::u16string_view needle,
                                        PathStyle style = kNativePathStyle);

}  // namespace tnv
