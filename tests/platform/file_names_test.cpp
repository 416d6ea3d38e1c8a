#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/links.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

constexpr ErrorCode kErrProcNotFound = 127;
#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(ListFileNames, GivesEveryNameOfTheFileWhereThePlatformCanListThem) {
  test::TempDir temp;
  test::WriteBytes(temp / "first", "x");
  const std::u16string first = U16((temp / "first").string());
  const std::u16string second = U16((temp / "second").string());
  ASSERT_EQ(platform::MakeHardLink(first, second), kErrSuccess);
  std::vector<std::u16string> names{u"stale"};
  const ErrorCode result = platform::ListFileNames(first, names);
  if (!kWindows) {
    // Linux cannot list the names of a file; callers use what their walk found.
    EXPECT_EQ(result, kErrNotSupported);
    EXPECT_TRUE(names.empty());
    return;
  }
  if (result == kErrProcNotFound) GTEST_SKIP() << "this system has no FindFirstFileNameW (Wine)";
  ASSERT_EQ(result, kErrSuccess);
  ASSERT_EQ(names.size(), 2u);
  std::sort(names.begin(), names.end());
  // The listed names are full paths on the file's volume, in the case the
  // file system keeps.
  EXPECT_TRUE(fs::equivalent(fs::path(U8(names[0])), temp / "first"));
  EXPECT_TRUE(fs::equivalent(fs::path(U8(names[1])), temp / "second"));
}

TEST(HardLinkLimit, AllowsMoreThanOneName) {
  test::TempDir temp;
  std::uint32_t limit = 0;
  ASSERT_EQ(platform::HardLinkLimit(U16(temp.Str()), limit), kErrSuccess);
  EXPECT_GT(limit, 1u);
  if (kWindows) {
    EXPECT_EQ(limit, 1023u);
  }
}

}  // namespace
}  // namespace tnv
