// The text of a symbolic link, read whole whatever its length. Junctions are
// links whose text begins "/./" (see design.md), so both kinds read here.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace tnv::platform {

// The text of the link `name` in the folder `dirFd` (AT_FDCWD: a path);
// false with errno set when it is none.
inline bool ReadLinkTextAt(int dirFd, const std::string& name, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(dirFd, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      text = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

inline bool IsJunctionText(const std::string& text) { return text.compare(0, 3, "/./") == 0; }

}  // namespace tnv::platform
