// Whether one path occurs in another, as the walk and the anchors test it:
// anywhere in the haystack, comparing 16-bit units with only the ASCII
// letters A to Z folded (so "A" equals "a", but "Ä" does not equal "ä").
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tnv {

// The position in `haystack` just after the first occurrence of `needle`, or
// none. An empty needle occurs at the start.
std::optional<std::size_t> PathContains(std::u16string_view haystack, std::u16string_view needle);

}  // namespace tnv
