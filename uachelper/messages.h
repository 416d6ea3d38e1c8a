// The helper's user messages: texts from the shell extension module's string
// table in the configured language, and the two error boxes built from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/message_texts.h"
#include "uachelper/helper_context.h"

namespace tnv {

// Message identifiers in the module's string table.
inline constexpr std::uint32_t kMsgTooManyLinksAdvice = 155;   // appended to 157
inline constexpr std::uint32_t kMsgTooManyLinks = 157;         // insert %1: the item's path
inline constexpr std::uint32_t kMsgTooManyLinksCaption = 163;
inline constexpr std::uint32_t kMsgPrivilegeFailure = 182;
inline constexpr std::uint32_t kMsgPrivilegeFailureCaption = 183;

// Buffers for single texts and for formatted ones.
inline constexpr std::size_t kMessageUnits = 260;
inline constexpr std::size_t kFormattedMessageUnits = 8192;

// The string table block holding `id` (blocks are numbered from 1) and the
// entry within it.
constexpr std::uint32_t StringBlockOf(std::uint32_t id) { return (id + 16) / 16; }
constexpr std::uint32_t StringEntryOf(std::uint32_t id) { return id % 16; }

// Copies string `id` in `language` (or, when the module has none in it, in
// any language) into `buffer`: at most capacity-1 units, terminated. Gives the
// units copied; 0 when the string is missing or empty, and the buffer is then
// left as it was. An identifier whose block number does not fit in 20 bits
// gives 0 with the last error 1814.
std::size_t LoadMessage(const platform::MessageModule* module, std::uint32_t id, char16_t* buffer,
                        std::size_t capacity, std::uint16_t language);

// Loads string `id` (up to 8191 units) and formats it with `inserts` (%1 is
// the first). `out` is empty when the string is missing or does not format.
[[nodiscard]] ErrorCode FormatMessageText(const platform::MessageModule* module, std::uint16_t language, std::uint32_t id,
                                          std::span<const std::u16string_view> inserts, std::u16string& out);

// The too-many-links error for one item: text 157 formatted with the path,
// followed by 155, under caption 163.
void ShowTooManyLinks(const HelperContext& context, std::u16string_view path);

// The error shown when backup mode's privileges cannot be enabled: text 182
// under caption 183.
void ShowPrivilegeFailure(const HelperContext& context);

}  // namespace tnv
