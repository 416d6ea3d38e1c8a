// Where a path really leads, for telling whether two paths name the same
// place or one lies inside the other whatever links stand on their way.
#pragma once

#include <string>
#include <string_view>

namespace tnv {

// The real form of a path that may not exist yet: its nearest existing
// ancestor with every link on the way resolved, the rest appended as
// written. When no ancestor can be resolved, the path as it is.
std::u16string RealLocation(std::u16string_view path);

}  // namespace tnv
