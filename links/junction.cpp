/*
 * Writes a junction by expanding the target to a full path, deriving the substitute name from it
 * and handing both texts to the place. A junction already holding the target's text ends the call
 * before anything is written. Failures, including the already-there answer, go through Report,
 * which also stores them as last error.
 */
#include "links/junction.h"

#include "links/link_place.h"
#include <string>

#include "links/link_target.h"
#include "links/path_forms.h"
#include "links/path_style.h"
#include "platform/last_error.h"
#include "platform/links.h"
#include "platform/text.h"

namespace tnv {
namespace {

[[nodiscard]] ErrorCode Report(ErrorCode result) {
  if (result != kErrSuccess) platform::SetLastError(result);
  return result;
}

// NTFS compares names without case; Linux names are exact.
bool SameTargetText(std::u16string_view a, std::u16string_view b) {
  return kNativePathStyle == PathStyle::Windows ? EqualsAsciiNoCase(a, b) : a == b;
}

}  // namespace

ErrorCode CreateJunction(std::u16string_view junction, std::u16string_view target) {
  return CreateJunction(PathLinkPlace(), junction, target);
}

ErrorCode CreateJunction(LinkPlace& place, std::u16string_view junction, std::u16string_view target) {
  std::u16string fullTarget;
  ErrorCode error = platform::FullPathName(target, fullTarget);
  if (error != kErrSuccess) return Report(error);
  std::u16string fullJunction;
  error = platform::FullPathName(junction, fullJunction);
  if (error != kErrSuccess) return Report(error);

  if (place.NameExists(junction)) {
    std::u16string current;
    // The kind is tested too, so a symbolic link or mount point with the same text goes on to the
    // write.
    if (place.ReadLink(junction, &current) == LinkKind::Junction && SameTargetText(current, target)) {
      return Report(kErrAlreadyExists);
    }
  }
  const std::u16string substituteName = ToNtSubstituteName(fullTarget, TrailingRule::Junction);
  return Report(place.WriteJunction(junction, substituteName, fullTarget));
}

}  // namespace tnv
