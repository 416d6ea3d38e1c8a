#include "links/link_target.h"

#include <span>

#include "links/path_forms.h"
#include "links/reparse_data.h"
#include "links/shell_path.h"
#include "platform/links.h"
#include "platform/volumes.h"

namespace tnv {
namespace {

// Joins the directory of `linkPath` with `relative` and canonicalizes. Where
// the shell's limit refuses the join, the long-path form is built without it.
bool JoinWithLinkDirectory(std::u16string_view linkPath, std::u16string_view relative, PathStyle style,
                           std::u16string& joined, bool& longForm) {
  const std::size_t name = shellpath::FindFileName(linkPath, style);
  if (name == 0) return false;
  const std::u16string_view directory = linkPath.substr(0, name);
  longForm = false;
  if (shellpath::Combine(directory, relative, joined, style)) return true;
  if (!shellpath::Combine(directory, relative, joined, style, kPathBufferSize)) return false;
  longForm = joined.size() >= ShellPathLimit(style);
  return true;
}

// The result of a join as the callers use it: with the long-path prefix, a
// UNC path that fits the shell's limit without it, a long UNC path in the
// prefix's UNC form.
void PutResolved(std::u16string_view joined, bool longForm, PathStyle style, std::u16string& result) {
  const std::u16string_view prefix = LongPathPrefix(style);
  if (HasLongPathPrefix(joined, style)) {
    result.assign(joined);
  } else if (shellpath::IsUnc(joined, style)) {
    if (longForm) {
      result.assign(prefix).append(u"UNC\\").append(joined.substr(2));
    } else {
      result.assign(joined);
    }
  } else {
    result.assign(prefix).append(joined);
  }
}

}  // namespace

LinkKind DecodeLinkText(std::u16string_view text, std::u16string* target) {
  if (text.starts_with(u"/./")) {
    if (target != nullptr) target->assign(text.substr(2));
    return LinkKind::Junction;
  }
  if (target != nullptr) target->assign(text);
  return LinkKind::SymbolicLink;
}

LinkKind ReadLinkTarget(std::u16string_view path, std::u16string* target) {
  platform::LinkData data = platform::ReadLinkData(path);
  switch (data.m_Form) {
    case platform::LinkData::Form::SymbolicLink:
      return DecodeLinkText(data.m_Text, target);
    case platform::LinkData::Form::MountRoot:
      if (target != nullptr) {
        std::u16string name;
        if (platform::VolumeNameForPath(path, name) != kErrSuccess) return LinkKind::None;
        *target = std::move(name);
      }
      return LinkKind::MountPoint;
    case platform::LinkData::Form::ReparseData:
      return ParseReparseData(std::span<const std::uint8_t>(data.m_ReparseData), target);
    case platform::LinkData::Form::None:
      break;
  }
  return LinkKind::None;
}

int ResolveLinkTarget(std::u16string_view linkPath, std::u16string_view target, std::u16string& result,
                      PathStyle style) {
  const std::u16string_view prefix = LongPathPrefix(style);
  if (target.size() > ShellPathLimit(style)) {
    if (!HasLongPathPrefix(target, style)) result.assign(prefix).append(target);
    return 1;
  }
  std::u16string joined;
  bool longForm = false;
  if (HasLongPathPrefix(target, style)) {
    const std::u16string_view rest = target.substr(prefix.size());
    const std::u16string_view tested = BeginsWithVolumeName(rest, style) ? target : rest;
    if (!shellpath::IsRelative(tested, style)) return 1;
    if (!JoinWithLinkDirectory(linkPath, rest, style, joined, longForm)) return 1;
    // A link path that has the prefix already gives it to the join; it is
    // not written twice.
    if (HasLongPathPrefix(joined, style)) {
      result = std::move(joined);
    } else {
      result.assign(prefix).append(joined);
    }
    return 0;
  }
  if (BeginsWithVolumeName(target, style) || !shellpath::IsRelative(target, style)) return 1;
  if (!JoinWithLinkDirectory(linkPath, target, style, joined, longForm)) return 1;
  PutResolved(joined, longForm, style, result);
  return 0;
}

}  // namespace tnv
