/*
 * Classifies reparse data by its tag and turns the stored name into an ordinary target path.
 */
#include "links/reparse_data.h"

#include "links/path_forms.h"
#include "links/path_style.h"

namespace tnv {

LinkKind ParseReparseData(std::span<const std::uint8_t> data, std::u16string* target) {
  platform::ReparseNames names;
  if (!platform::ReadReparseNames(data, names)) return LinkKind::None;
  if (names.m_Tag == platform::kReparseTagMountPoint) {
    std::u16string& substitute = names.m_SubstituteName;
    const std::size_t colon = substitute.find(u':');
    if (colon != std::u16string::npos) {
      if (target != nullptr) target->assign(substitute, colon == 0 ? 0 : colon - 1);
      return LinkKind::Junction;
    }
    if (substitute.starts_with(u"\\??\\")) substitute[1] = u'\\';
    if (target != nullptr) *target = std::move(substitute);
    return LinkKind::MountPoint;
  }
  if (names.m_Tag == platform::kReparseTagSymlink) {
    // The Windows style is named explicitly because the native style on Linux has no prefix to
    // strip.
    if (target != nullptr) target->assign(WithoutLongPathPrefix(names.m_PrintName, PathStyle::Windows));
    return LinkKind::SymbolicLink;
  }
  return LinkKind::None;
}

}  // namespace tnv
