/*
 * Turns the start of the first match into the position just after it, or none when the search
 * finds nothing.
 */
#include "engine/path_contains.h"

#include "platform/text.h"

namespace tnv {

std::optional<std::size_t> PathContains(std::u16string_view haystack, std::u16string_view needle) {
  const std::size_t at = FindAsciiNoCase(haystack, needle);
  if (at == std::u16string_view::npos) return std::nullopt;
  return at + needle.size();
}

}  // namespace tnv
