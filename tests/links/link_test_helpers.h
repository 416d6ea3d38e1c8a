// What the link tests on disk share: paths in the form the link operations
// take. A link's text is read back with test::LinkTextOf
// (tests/support/file_facts.h), not with the code under test.
#pragma once

#include <filesystem>
#include <string>

#include "platform/text.h"

namespace tnv::test {

inline std::u16string P(const std::filesystem::path& path) { return U16(path.string()); }

}  // namespace tnv::test
