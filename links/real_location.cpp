/*
 * Resolves as much of a path as exists and keeps the remainder as text. RealLocation tries the
 * whole path, then ever shorter parents, and puts each name it cuts off in front of a tail that is
 * appended to the first form that resolves.
 */
#include "links/real_location.h"

#include "links/path_style.h"
#include "platform/volumes.h"

namespace tnv {
namespace {

constexpr char16_t kSeparator = Separator(kNativePathStyle);

std::u16string_view ParentOf(std::u16string_view path) {
  const std::size_t cut = path.find_last_of(kSeparator);
  if (cut == std::u16string_view::npos) return {};
  if (cut == 0 || (kNativePathStyle == PathStyle::Windows && cut == 2 && path[1] == u':'))
    return path.substr(0, cut + 1);  // the root keeps its separator
  return path.substr(0, cut);
}

std::u16string_view LastName(std::u16string_view path) {
  while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
  const std::size_t cut = path.find_last_of(kSeparator);
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::u16string RealLocation(std::u16string_view path) {
  std::u16string head(path), tail;
  while (!head.empty()) {
    std::u16string real;
    if (platform::RealPath(head, real) == kErrSuccess) {
      if (!tail.empty() && !real.empty() && real.back() != kSeparator) real += kSeparator;
      return real + tail;
    }
    const std::u16string_view parent = ParentOf(head);
    // ParentOf returns a root unchanged and nothing for a bare name; either one ends the loop
    // here, which otherwise would never stop on a root that fails to resolve.
    if (parent.empty() || parent.size() >= head.size()) break;
    const std::u16string_view name = LastName(head);
    tail = tail.empty() ? std::u16string(name) : std::u16string(name) + kSeparator + tail;
    head = std::u16string(parent);
  }
  return std::u16string(path);
}

}  // namespace tnv
