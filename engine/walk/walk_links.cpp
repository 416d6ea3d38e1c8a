/*
 * Reads links for the walk and brings relative targets into one absolute spelling, so that the
 * walk can compare them.
 */
#include "engine/walk/walk_links.h"

#include "links/link_target.h"
#include "links/path_forms.h"
#include "links/shell_path.h"

namespace tnv {

LinkKind ReadWalkLink(std::u16string_view path, std::u16string& target) {
  // A string reused from an earlier link must not carry that link's target into this answer.
  target.clear();
  return ReadLinkTarget(path, &target);
}

ErrorCode ResolveWalkLinkTarget(std::u16string_view linkPath, std::u16string_view target, std::u16string& out) {
  std::u16string absolute;
  if (ResolveLinkTarget(linkPath, target, absolute) != 0) return kErrInvalidName;
  // Canonicalised without the long-path prefix, which is put back after.
  const std::u16string_view prefix = HasLongPathPrefix(absolute) ? LongPathPrefix() : std::u16string_view();
  std::u16string canonical;
  if (!shellpath::Canonicalize(WithoutLongPathPrefix(absolute), canonical, kNativePathStyle, kPathBufferSize))
    return kErrFilenameExcedRange;
  // The walk compares targets without a trailing separator.
  while (canonical.size() > 1 && canonical.back() == Separator(kNativePathStyle) &&
         !shellpath::IsRoot(canonical, kNativePathStyle))
    canonical.pop_back();
  // Written only after both failure exits, so a failed call leaves the caller's string as it was.
  out.assign(prefix);
  out.append(canonical);
  return kErrSuccess;
}

}  // namespace tnv
