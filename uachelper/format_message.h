// The system's message formatter for texts held as strings: "%1" .. "%99"
// stand for the inserts, and a few escapes give characters that a message
// text cannot hold otherwise.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv {

// Formats `format` as FormatMessageW does for FORMAT_MESSAGE_FROM_STRING with
// an argument array of strings and no width limit:
//   %1 .. %99   the insert with that number; a following "!<printf format>!"
//               is accepted, and the insert is used as the string it is
//   %0          ends the text at once
//   %n          a line break (CR LF)
//   %r, %t      a CR, a tab
//   %% %. %! %  (percent and space) the character itself
// Line breaks in the format are kept. Fails with 87 when an insert beyond
// `inserts` is named; `out` is then empty.
[[nodiscard]] ErrorCode FormatMessageString(std::u16string_view format, std::span<const std::u16string_view> inserts,
                                            std::u16string& out);

}  // namespace tnv
