// The two path styles under short names, for the tables of cases.
#pragma once

#include "links/path_style.h"

namespace tnv::test {

inline constexpr PathStyle kWin = PathStyle::Windows;
inline constexpr PathStyle kPosix = PathStyle::Posix;

}  // namespace tnv::test
