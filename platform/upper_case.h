// Case folding as the Windows registry and file systems do it: each UTF-16
// code unit is upper-cased on its own through a fixed table, whatever the
// locale. Letters outside the BMP, and mappings to more than one unit (ß),
// stay as they are; no letter outside ASCII folds onto an ASCII one.
#pragma once

#include <string_view>

namespace tnv {

// The upper-case form of one code unit (the unit itself when it has none).
char16_t UpperCaseUnit(char16_t unit);

// Orders two texts by their upper-cased units (<0, 0, >0): the order of the
// registry's names.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace tnv
