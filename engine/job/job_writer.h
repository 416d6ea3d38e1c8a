// Which texts WriteJob can write so that ReadJob gives them back unchanged.
#pragma once

#include <cstddef>
#include <string_view>

namespace tnv {

// A text field of a job reads back as written when it is not empty, holds
// neither a double quote nor a unit of value 0, has at most `limit` units,
// and, when it begins a line, does not begin with white space (the reader
// skips white space between lines). A link target may also not be "nul",
// which reads back as no target; an empty target is written as "nul".
bool JobTextFits(std::u16string_view text, std::size_t limit, bool beginsLine);

}  // namespace tnv
