// What the link tests on disk share: paths in the form the link operations
// take, and a link's text read back with the standard library rather than
// with the code under test.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/text.h"

namespace tnv::test {

inline std::u16string P(const std::filesystem::path& path) { return U16(path.string()); }

// The stored text of the symbolic link at `path`, or "" when there is none.
inline std::string LinkText(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::read_symlink(path, ec).string();
}

}  // namespace tnv::test
