/*
 * Recognises, adds and strips the prefixes of Windows paths and builds the text a junction stores.
 * It works on text alone and never asks the file system. In the Posix style the prefix is empty
 * and the tests answer false, so callers need no branch of their own.
 */
#include "links/path_forms.h"

namespace tnv {
namespace {

constexpr std::u16string_view kWindowsLongPathPrefix = u"\\\\?\\";
constexpr std::u16string_view kNtPrefix = u"\\??\\";
constexpr std::u16string_view kNtUncPrefix = u"\\??\\UNC\\";
constexpr std::u16string_view kVolumeName = u"Volume{";
// "\\?\Volume{" + 36-character GUID + "}\".
constexpr std::size_t kVolumeGuidRootLength = 49;

}  // namespace

std::u16string_view LongPathPrefix(PathStyle style) {
  return style == PathStyle::Windows ? kWindowsLongPathPrefix : std::u16string_view();
}

bool HasLongPathPrefix(std::u16string_view path, PathStyle style) {
  // substr clamps its count, so a path shorter than four characters simply compares unequal.
  return style == PathStyle::Windows && path.substr(0, 4) == kWindowsLongPathPrefix;
}

std::u16string_view WithoutLongPathPrefix(std::u16string_view path, PathStyle style) {
  return HasLongPathPrefix(path, style) ? path.substr(4) : path;
}

void StripLongPathPrefix(std::u16string& destination, std::u16string_view source, PathStyle style) {
  destination.assign(WithoutLongPathPrefix(source, style));
}

bool BeginsWithVolumeName(std::u16string_view path, PathStyle style) {
  if (style != PathStyle::Windows) return false;
  // Matches both Volume{ and \\?\Volume{, and the comparison is case-sensitive.
  return path.substr(0, kVolumeName.size()) == kVolumeName ||
         WithoutLongPathPrefix(path, style).substr(0, kVolumeName.size()) == kVolumeName;
}

bool IsVolumeGuidRoot(std::u16string_view path, PathStyle style) {
  // The length is tested first, which keeps the later substr offsets in range; 49 is 4 + 7 + 36 +
  // 2.
  return style == PathStyle::Windows && path.size() == kVolumeGuidRootLength && HasLongPathPrefix(path, style) &&
         path.substr(4, kVolumeName.size()) == kVolumeName && path.substr(kVolumeGuidRootLength - 2) == u"}\\";
}

std::u16string ToNtSubstituteName(std::u16string_view fullPath, TrailingRule rule, PathStyle style) {
  std::u16string name;
  if (style == PathStyle::Posix) {
    name.reserve(fullPath.size() + 2);
    name.append(u"/.").append(fullPath);
    // /srv/data/ is stored as /./srv/data, but the root gives /./, whose three characters must
    // stay for DecodeLinkText to read it as /.
    if (name.size() > 3 && name.back() == u'/') name.pop_back();
    return name;
  }
  if (HasLongPathPrefix(fullPath, style)) {
    name.append(kNtPrefix).append(fullPath.substr(4));
  } else if (fullPath.substr(0, 2) == u"\\\\") {
    name.append(kNtUncPrefix).append(fullPath.substr(2));
  } else {
    name.append(kNtPrefix).append(fullPath);
  }
  if (name.size() >= 2 && name.back() == u'\\') {
    const char16_t before = name[name.size() - 2];
    const bool keep = before == u':' || (rule == TrailingRule::Junction && before == u'}');
    if (!keep) name.pop_back();
  }
  return name;
}

}  // namespace tnv
