/*
 * Creates symbolic links through the system's own call or by writing the reparse data directly.
 * CreateSymlink first tries to express the target relative to the link's folder; when that gives
 * no text, it falls back to absolute forms of both paths. MakeLink then picks the way of writing,
 * and the raw way derives a print name and a substitute name from the target. Failures pass
 * through Report, which also stores them as the last error.
 */
#include "links/symlink.h"

#include "links/link_place.h"
#include "links/path_forms.h"
#include "links/reparse_data.h"
#include "links/shell_path.h"
#include "platform/last_error.h"
#include "platform/links.h"
#include "platform/volumes.h"

namespace tnv {
namespace {

// Success leaves the last error alone. A raw write made for CreateSymlink passes through here
// twice, which merely stores the same code again.
[[nodiscard]] ErrorCode Report(ErrorCode result) {
  if (result != kErrSuccess) platform::SetLastError(result);
  return result;
}

// Length of a path as the relative form's limit counts it: the first four
// characters (the prefix's place) left out.
std::size_t CountedLength(std::u16string_view path, PathStyle style) {
  if (style == PathStyle::Posix) return path.size();
  // Sizes are unsigned, so a path shorter than four characters has to give 0 instead of wrapping
  // to a huge length.
  return path.size() > 4 ? path.size() - 4 : 0;
}

[[nodiscard]] ErrorCode MakeLink(LinkPlace& place, std::u16string_view at, std::u16string_view text,
                                 std::uint32_t mode, std::u16string_view alternative) {
  if (!alternative.empty()) return WriteSymlinkReparse(place, alternative, text, mode);
  if ((mode & kSymlinkRawWrite) != 0) return WriteSymlinkReparse(place, at, text, mode);
  return place.CreateSymbolicLink(at, text, (mode & kSymlinkDirectory) != 0, (mode & kSymlinkUnprivileged) != 0);
}

// On Linux the relative text is computed from where the link's folder really
// is: a folder reached through a junction or a symbolic link resolves the
// text from its real location. Gives false when the target lies on another
// file system, where the link is made absolute instead.
bool PrepareNativePlace(std::u16string_view link, std::u16string_view target, std::u16string& place) {
  place.assign(link);
  const PathStyle style = PathStyle::Posix;
  if (shellpath::IsRelative(link, style) || shellpath::IsRelative(target, style)) return true;
  const std::size_t name = shellpath::FindFileName(link, style);
  if (name == 0) return true;
  // For "/a/l" the name starts at 3 and the folder is "/a"; for "/l" it starts at 1 and the folder
  // must stay "/", not become empty.
  std::u16string folder(link.substr(0, name > 1 ? name - 1 : name));
  std::u16string real;
  if (platform::RealPath(folder, real) == kErrSuccess) folder = std::move(real);

  std::uint64_t placeVolume = 0;
  std::uint64_t targetVolume = 0;
  // Only two volumes that are both known and differ rule out a relative link; if either query
  // fails, the relative form is still tried.
  if (platform::VolumeOfNearestExisting(folder, placeVolume) == kErrSuccess &&
      platform::VolumeOfNearestExisting(target, targetVolume) == kErrSuccess && placeVolume != targetVolume) {
    return false;
  }
  // If "/j" leads to "/data/k", the link "/j/l" gets the place "/data/k/l". This place serves only
  // to compute the text; the link is still created at the path the caller gave.
  place = folder;
  if (place.back() != u'/') place.push_back(u'/');
  place.append(link.substr(name));
  return true;
}

}  // namespace

bool RelativeSymlinkText(std::u16string_view link, std::u16string_view target, bool directory, PathStyle style,
                         std::u16string& text) {
  std::u16string_view from = link;
  // `directory` also tells RelativePathTo how to read `from`. A file link is passed whole and
  // loses its name there, but a directory link would be taken as the starting directory itself, so
  // its name has to come off here.
  if (directory) {
    // A directory link's place is its parent directory, without a trailing
    // separator unless it is a root.
    const std::size_t name = shellpath::FindFileName(link, style);
    if (name > 0) {
      from = link.substr(0, name);
      if (!shellpath::IsRoot(from, style) && link[name - 1] == Separator(style)) from = link.substr(0, name - 1);
    }
  }
  std::u16string relative;
  // Both prefixes are stripped first, since "\\?\C:\" and "C:\" would otherwise count as different
  // roots.
  if (!shellpath::RelativePathTo(WithoutLongPathPrefix(from, style), directory, WithoutLongPathPrefix(target, style),
                                 directory, relative, style)) {
    return false;
  }
  const std::size_t limit = ShellPathLimit(style);
  if (CountedLength(link, style) >= limit || CountedLength(target, style) >= limit) return false;
  // ".\t" becomes "t", while a bare "." stays because the link still needs some text.
  const bool dotFirst = relative.size() >= 2 && relative[0] == u'.' && relative[1] == Separator(style);
  text = dotFirst ? relative.substr(2) : std::move(relative);
  return true;
}

// The result is a view into `path`, which may have been changed here, so the string must stay
// alive and unmodified while the view is in use.
std::u16string_view AbsoluteLinkForm(std::u16string& path, PathStyle style) {
  if (style != PathStyle::Windows) return path;
  const std::u16string_view view = path;
  if (HasLongPathPrefix(view, style)) {
    // The length tested includes the prefix. A volume name keeps it, because "Volume{GUID}\" alone
    // would read as a relative path.
    if (view.size() <= kShellPathLimit && !BeginsWithVolumeName(view.substr(4), style)) return view.substr(4);
    return view;
  }
  if (view.size() > kShellPathLimit && !shellpath::IsRelative(view, style)) {
    // A long UNC path takes the prefix's UNC form.
    if (shellpath::IsUnc(view, style)) {
      // Replacing the two leading backslashes turns "\\srv\share" into "\\?\UNC\srv\share".
      path.replace(0, 2, u"\\\\?\\UNC\\");
    } else {
      path.insert(0, LongPathPrefix(style));
    }
  }
  return path;
}

std::u16string SymlinkSubstituteName(std::u16string_view printName, bool relative, PathStyle style) {
  if (style == PathStyle::Posix) return std::u16string(printName);
  std::u16string name;
  if (HasLongPathPrefix(printName, style)) {
    name.assign(u"\\??\\").append(printName.substr(4));
  } else if (printName.starts_with(u"\\\\")) {
    name.assign(u"\\??\\UNC\\").append(printName.substr(2));
  } else if (relative) {
    return std::u16string(printName);
  } else {
    name.assign(u"\\??\\").append(printName);
  }
  if (!relative && name.size() >= 2 && name.back() == u'\\' && name[name.size() - 2] != u':') name.pop_back();
  return name;
}

ErrorCode WriteSymlinkReparse(std::u16string_view link, std::u16string_view target, std::uint32_t mode) {
  return WriteSymlinkReparse(PathLinkPlace(), link, target, mode);
}

ErrorCode WriteSymlinkReparse(LinkPlace& place, std::u16string_view link, std::u16string_view target,
                              std::uint32_t mode) {
  const bool relative = (mode & kSymlinkRelative) != 0;
  std::u16string fullLink;
  ErrorCode error = platform::FullPathName(link, fullLink);
  if (error != kErrSuccess) return Report(error);
  std::u16string printName;
  if (relative) {
    // A relative target is stored as given; expanding it would tie it to the current directory
    // instead of the link's folder.
    printName.assign(target);
  } else {
    error = platform::FullPathName(target, printName);
    if (error != kErrSuccess) return Report(error);
  }
  const std::u16string substituteName = SymlinkSubstituteName(printName, relative, kNativePathStyle);
  return Report(place.WriteSymbolicLinkData(link, printName, substituteName, SymlinkReparseFlags(mode),
                                            (mode & kSymlinkDirectory) != 0));
}

ErrorCode CreateSymlink(std::u16string& link, std::u16string_view target, std::uint32_t mode,
                        std::u16string_view alternative) {
  return CreateSymlink(PathLinkPlace(), link, target, mode, alternative);
}

ErrorCode CreateSymlink(LinkPlace& where, std::u16string& link, std::u16string_view target, std::uint32_t mode,
                        std::u16string_view alternative) {
  constexpr PathStyle style = kNativePathStyle;
  std::u16string working(target);
  const bool directory = (mode & kSymlinkDirectory) != 0;

  if ((mode & kSymlinkRelative) != 0) {
    std::u16string place(link);
    const bool sameVolume = style != PathStyle::Posix || PrepareNativePlace(link, working, place);
    std::u16string text;
    if (sameVolume && RelativeSymlinkText(place, working, directory, style, text)) {
      // Once a relative text exists, the outcome is final: a failed creation is reported and not
      // retried with an absolute target.
      return Report(MakeLink(where, link, text, mode, alternative));
    }
  }
  const std::u16string_view linkForm = AbsoluteLinkForm(link, style);
  const std::u16string_view targetForm = AbsoluteLinkForm(working, style);
  // Clearing the relative bit makes the raw write expand the target and leave the relative flag
  // out of the link's data: mode 6 would give flags 3, mode 4 gives 2.
  return Report(MakeLink(where, linkForm, targetForm, mode & ~kSymlinkRelative, alternative));
}

}  // namespace tnv
