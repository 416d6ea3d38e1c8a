/*
 * Takes paths apart and puts them together purely as text, without asking the file system.
 * RootLength decides which leading characters form the root, and the larger operations build on
 * it: Canonicalize resolves dots after the root, Combine hands its joined text to Canonicalize,
 * and RelativePathTo compares roots before components. Components returns views, so the path given
 * to it must outlive them. The output string is written only on success.
 */
#include "links/shell_path.h"

#include <vector>

#include "links/path_forms.h"
#include "platform/text.h"

namespace tnv::shellpath {
namespace {

bool IsSeparator(char16_t c, PathStyle style) { return c == Separator(style); }

// End of "\\server\share\" when the server name begins at `start`.
std::size_t UncRootEnd(std::u16string_view path, std::size_t start) {
  // A missing separator after the server or the share makes the whole path the root, so "\\srv"
  // and "\\srv\share" have nothing after it.
  const std::size_t serverEnd = path.find(u'\\', start);
  if (serverEnd == std::u16string_view::npos) return path.size();
  const std::size_t shareEnd = path.find(u'\\', serverEnd + 1);
  if (shareEnd == std::u16string_view::npos) return path.size();
  return shareEnd + 1;
}

bool SameName(std::u16string_view a, std::u16string_view b, PathStyle style) {
  // NTFS names compare without case; Linux names are bytes.
  return style == PathStyle::Windows ? EqualsAsciiNoCase(a, b) : a == b;
}

// The components of `path` after `from`, empty ones left out.
std::vector<std::u16string_view> Components(std::u16string_view path, std::size_t from, PathStyle style) {
  std::vector<std::u16string_view> parts;
  std::size_t start = from;
  // The index runs one past the last character so that a final component without a trailing
  // separator is also pushed; the size test comes first and keeps path[i] in range.
  for (std::size_t i = from; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i], style)) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Lets "C:" and "C:\" or "\\srv\share" and "\\srv\share\" compare as the same root. A root of one
// character stays whole, since "/" without its separator would look like no root.
std::u16string_view RootWithoutSeparator(std::u16string_view path, PathStyle style) {
  std::u16string_view root = path.substr(0, RootLength(path, style));
  if (root.size() > 1 && IsSeparator(root.back(), style)) root.remove_suffix(1);
  return root;
}

// The directory part of a file's path: "C:\a\l" gives "C:\a", "C:\l" gives
// "C:\" (a root keeps its separator), "l" gives "".
std::u16string_view RemoveFileSpec(std::u16string_view path, PathStyle style) {
  const std::size_t name = FindFileName(path, style);
  std::u16string_view dir = path.substr(0, name);
  // For "C:\a\l" the directory part "C:\a\" has 5 characters against a root of 3, so its separator
  // goes; for "C:\l" both are 3 and it stays.
  if (!dir.empty() && IsSeparator(dir.back(), style) && dir.size() > RootLength(path, style)) dir.remove_suffix(1);
  return dir;
}

}  // namespace

bool IsRelative(std::u16string_view path, PathStyle style) {
  if (path.empty()) return true;
  if (style == PathStyle::Posix) return path[0] != u'/';
  if (path[0] == u'\\') return false;
  return !(path.size() >= 2 && path[1] == u':');
}

std::size_t FindFileName(std::u16string_view path, PathStyle style) {
  std::size_t name = 0;
  // Stopping before the last character means a trailing separator never starts a new, empty name.
  // In the Windows style a colon is a boundary too, so "C:x" gives 2.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const char16_t c = path[i];
    const bool boundary = style == PathStyle::Windows ? (c == u'\\' || c == u'/' || c == u':') : c == u'/';
    const char16_t next = path[i + 1];
    const bool nextIsSeparator = style == PathStyle::Windows ? (next == u'\\' || next == u'/') : next == u'/';
    if (boundary && !nextIsSeparator) name = i + 1;
  }
  return name;
}

bool IsUnc(std::u16string_view path, PathStyle style) {
  if (style != PathStyle::Windows || path.substr(0, 2) != u"\\\\") return false;
  // The long-path prefix also begins with two backslashes, so "\\?\C:\" has to be told apart from
  // a share by the "UNC\" that would follow the prefix.
  if (!HasLongPathPrefix(path, style)) return true;
  return EqualsAsciiNoCase(path.substr(4, 4), u"UNC\\");
}

std::size_t RootLength(std::u16string_view path, PathStyle style) {
  if (path.empty()) return 0;
  if (style == PathStyle::Posix) return path[0] == u'/' ? 1 : 0;
  if (HasLongPathPrefix(path, style)) {
    // The server name begins at 8, after the four characters of the prefix and the four of "UNC\".
    if (EqualsAsciiNoCase(path.substr(4, 4), u"UNC\\")) return UncRootEnd(path, 8);
    // A drive ("\\?\C:\") or a volume ("\\?\Volume{GUID}\"): the first component.
    const std::size_t end = path.find(u'\\', 4);
    return end == std::u16string_view::npos ? path.size() : end + 1;
  }
  if (path.substr(0, 2) == u"\\\\") return UncRootEnd(path, 2);
  if (path.size() >= 2 && path[1] == u':') return path.size() >= 3 && path[2] == u'\\' ? 3 : 2;
  return path[0] == u'\\' ? 1 : 0;
}

bool IsRoot(std::u16string_view path, PathStyle style) {
  const std::size_t root = RootLength(path, style);
  if (root == 0 || root != path.size()) return false;
  // "C:" is all root by length but names no root directory, so a final separator is required. A
  // share is a root even without one.
  return IsSeparator(path.back(), style) || IsUnc(path, style);
}

bool Canonicalize(std::u16string_view path, std::u16string& out, PathStyle style, std::size_t limit) {
  // The limit counts the terminator, so with 260 the longest path accepted has 259 characters.
  if (path.size() >= limit) return false;
  if (path.empty()) {
    out.assign(style == PathStyle::Windows ? u"\\" : u"");
    return true;
  }
  const std::u16string_view root = path.substr(0, RootLength(path, style));
  std::vector<std::u16string_view> kept;
  bool endsInDots = false;
  for (const std::u16string_view part : Components(path, root.size(), style)) {
    endsInDots = part == u"." || part == u"..";
    if (part == u".") continue;
    if (part == u"..") {
      // A ".." cancels the last kept name but never another "..": "..\..\x" stays as it is. With a
      // root and nothing left to cancel it is dropped, so "C:\..\x" becomes "C:\x".
      if (!kept.empty() && kept.back() != u"..") {
        kept.pop_back();
      } else if (root.empty()) {
        kept.push_back(part);  // a relative path keeps what it cannot resolve
      }
      continue;
    }
    kept.push_back(part);
  }
  std::u16string result(root);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result.push_back(Separator(style));
    result.append(kept[i]);
  }
  const bool trailing = path.size() > root.size() && IsSeparator(path.back(), style);
  // The trailing separator returns only after a real name: "C:\a\.\b\" gives "C:\a\b\", while
  // "C:\a\b\..\" gives "C:\a". With no names left, the root already carries its own separator.
  if (trailing && !endsInDots && !kept.empty()) result.push_back(Separator(style));
  if (result.size() >= limit) return false;
  out = std::move(result);
  return true;
}

bool Combine(std::u16string_view dir, std::u16string_view file, std::u16string& out, PathStyle style,
             std::size_t limit) {
  if (dir.size() >= limit || file.size() >= limit) return false;
  std::u16string joined;
  if (file.empty()) {
    joined.assign(dir);
  } else if (dir.empty()) {
    joined.assign(file);
  } else if (!IsRelative(file, style)) {
    const std::size_t dirRoot = RootLength(dir, style);
    // With a `dir` that has no root there is nothing to anchor "\x" to, so the file is then taken
    // alone.
    if (style == PathStyle::Windows && file[0] == u'\\' && !IsUnc(file, style) && dirRoot > 0) {
      // "\x" is rooted on the drive (or share) of `dir`.
      joined.assign(dir.substr(0, dirRoot));
      // The root may lack its separator: "\\srv\share" and "\x" need one added to give
      // "\\srv\share\x". The file's own leading backslash is skipped below so that it is not
      // doubled.
      if (!IsSeparator(joined.back(), style)) joined.push_back(u'\\');
      joined.append(file.substr(1));
    } else {
      joined.assign(file);
    }
  } else {
    joined.assign(dir);
    if (!IsSeparator(joined.back(), style)) joined.push_back(Separator(style));
    joined.append(file);
  }
  if (joined.size() >= limit) return false;
  return Canonicalize(joined, out, style, limit);
}

bool RelativePathTo(std::u16string_view from, bool fromIsDirectory, std::u16string_view to, bool toIsDirectory,
                    std::u16string& out, PathStyle style, std::size_t limit) {
  if (from.size() >= limit || to.size() >= limit) return false;
  const std::u16string_view fromDir = fromIsDirectory ? from : RemoveFileSpec(from, style);
  if (!SameName(RootWithoutSeparator(fromDir, style), RootWithoutSeparator(to, style), style)) return false;

  const auto fromParts = Components(fromDir, RootLength(fromDir, style), style);
  const auto toParts = Components(to, RootLength(to, style), style);
  // A file's own name never counts as common with the place.
  const std::size_t toDirParts = toIsDirectory || toParts.empty() ? toParts.size() : toParts.size() - 1;
  std::size_t common = 0;
  // From the directory "C:\a\b" to the file "C:\a\c\t", only "a" is common. One ".." then leaves
  // "b", and the names after the common part follow, giving "..\c\t".
  while (common < fromParts.size() && common < toDirParts && SameName(fromParts[common], toParts[common], style)) {
    ++common;
  }
  // Two rooted paths with no common name can still meet at their shared root; two relative ones
  // have no known meeting point.
  if (common == 0 && RootLength(to, style) == 0) return false;  // nothing in common at all

  std::u16string text;
  const std::size_t ups = fromParts.size() - common;
  if (ups == 0) text.push_back(u'.');
  for (std::size_t i = 0; i < ups; ++i) {
    if (i > 0) text.push_back(Separator(style));
    text.append(u"..");
  }
  for (std::size_t i = common; i < toParts.size(); ++i) {
    text.push_back(Separator(style));
    text.append(toParts[i]);
  }
  // The target's trailing separator is kept only when names were appended, so a bare "." or ".."
  // never gets one. That condition also ensures `to` is not empty before its last character is
  // read.
  if (common < toParts.size() && IsSeparator(to.back(), style)) text.push_back(Separator(style));
  if (text.size() >= limit) return false;
  out = std::move(text);
  return true;
}

}  // namespace tnv::shellpath
