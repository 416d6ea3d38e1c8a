/*
 * Compares paths as text, ignoring ASCII case in the Windows style only. PathContains first evens
 * out a one-sided long-path prefix, then compares the leading units and checks that the match ends
 * at a component boundary.
 */
#include "engine/model/path_contains.h"

#include "links/path_forms.h"
#include "platform/text.h"

namespace tnv {
namespace {

bool SameUnits(std::u16string_view a, std::u16string_view b, PathStyle style) {
  return style == PathStyle::Windows ? EqualsAsciiNoCase(a, b) : a == b;
}

}  // namespace

bool PathsEqual(std::u16string_view a, std::u16string_view b, PathStyle style) { return SameUnits(a, b, style); }

std::optional<std::size_t> PathContains(std::u16string_view haystack, std::u16string_view needle, PathStyle style) {
  if (needle.empty()) return 0;
  // Only one of the two spelled with the long-path prefix: compare the rest.
  std::size_t skipped = 0;
  if (HasLongPathPrefix(haystack, style) != HasLongPathPrefix(needle, style)) {
    const std::size_t hayPrefix = haystack.size() - WithoutLongPathPrefix(haystack, style).size();
    // Added back at the end so that the result counts from the start of the original haystack:
    // "C:\data" in "\\?\C:\data\x" gives 4 + 7 = 11.
    skipped = hayPrefix;
    haystack.remove_prefix(hayPrefix);
    needle = WithoutLongPathPrefix(needle, style);
  }
  if (needle.size() > haystack.size()) return std::nullopt;
  if (!SameUnits(haystack.substr(0, needle.size()), needle, style)) return std::nullopt;
  const char16_t separator = Separator(style);
  // The needle is empty here if it was nothing but the prefix, so that test must come before
  // back(); the size test likewise keeps the index below in range.
  const bool wholeComponent = needle.empty() || needle.size() == haystack.size() || needle.back() == separator ||
                              haystack[needle.size()] == separator;
  if (!wholeComponent) return std::nullopt;
  return skipped + needle.size();
}

}  // namespace tnv
