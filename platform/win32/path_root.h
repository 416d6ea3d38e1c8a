// The root of a full Windows path: the part no separator may be taken from.
#pragma once

#include <cstddef>
#include <string_view>

namespace tnv::platform::win32 {

// Length of the root of `path` with its separator: "C:\" (3), "\\?\C:\" (7),
// "\\?\Volume{GUID}\" (49), "\\srv\share\" and "\\?\UNC\srv\share\" (up to
// and with the separator after the share). 0 for a path with no root.
inline std::size_t RootLength(std::u16string_view path) {
  const auto nextSeparator = [&](std::size_t from) {
    const std::size_t at = path.find(u'\\', from);
    return at == std::u16string_view::npos ? path.size() : at + 1;
  };
  const auto uncRoot = [&](std::size_t server) { return nextSeparator(nextSeparator(server)); };
  if (path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\")) {
    const std::u16string_view rest = path.substr(4);
    if (rest.size() >= 4 && (rest[0] | 0x20) == u'u' && (rest[1] | 0x20) == u'n' && (rest[2] | 0x20) == u'c' &&
        rest[3] == u'\\') {
      return uncRoot(8);
    }
    return nextSeparator(4);  // "C:\" or "Volume{GUID}\" after the prefix
  }
  if (path.starts_with(u"\\\\")) return uncRoot(2);
  if (path.size() >= 2 && path[1] == u':') return path.size() >= 3 && path[2] == u'\\' ? 3 : 2;
  return 0;
}

}  // namespace tnv::platform::win32
