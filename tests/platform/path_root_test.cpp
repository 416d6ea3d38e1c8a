// The root of a full Windows path, which the Windows backend never strips a
// separator from. Pure text: checked on every platform.
#include "platform/win32/path_root.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tnv::platform::win32 {
namespace {

// The length counts UTF-16 units and includes the separator that ends the root, if the path has
// one there.
struct RootCase {
  const char* name;
  std::u16string path;
  std::size_t length;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class WindowsRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(WindowsRoot, HasItsLength) { EXPECT_EQ(RootLength(GetParam().path), GetParam().length); }

// The share root is 2 + 3 + 1 + 5 = 11 units, and 12 with its separator. The volume root is 4 for
// the prefix, 6 for "Volume", 38 for the GUID in braces and 1 for the separator: 49. "C:dir" has
// no separator after the colon, so its root is just the 2 units of the drive, and a relative path
// has none. The "UNC" part must match in either case.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsRoot,
    ::testing::Values(RootCase{"drive_root", u"C:\\", 3}, RootCase{"drive_folder", u"C:\\dir\\", 3},
                      RootCase{"drive_relative", u"C:dir", 2}, RootCase{"long_drive_root", u"\\\\?\\C:\\", 7},
                      RootCase{"volume_guid_root", u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", 49},
                      RootCase{"volume_guid_folder", u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\d\\", 49},
                      RootCase{"share_root", u"\\\\srv\\share\\", 12}, RootCase{"share_without_separator", u"\\\\srv\\share", 11},
                      RootCase{"share_folder", u"\\\\srv\\share\\d\\", 12},
                      RootCase{"long_share_root", u"\\\\?\\UNC\\srv\\share\\", 18},
                      RootCase{"long_share_in_lower_case", u"\\\\?\\unc\\srv\\share\\x", 18},
                      RootCase{"device_namespace", u"\\\\.\\C:\\", 7}, RootCase{"relative", u"dir\\x", 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tnv::platform::win32
