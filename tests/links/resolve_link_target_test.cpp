// Resolving a relative link target against the link's directory.
#include <gtest/gtest.h>

#include <string>

#include "links/link_target.h"
#include "tests/links/path_styles.h"
#include "tests/support/case_name.h"

namespace tnv {
namespace {

using test::kPosix;
using test::kWin;

// Checks how a link's relative target is joined to the directory that holds the link. Every row
// runs through one test body, which fills `result` with a known word first, so a row can tell
// whether the function wrote to it. The result is 0 when the two were joined and 1 when they were
// not, as with a full target or a link path without a directory. Longer paths, where the form of
// the result changes, have a test of their own.
struct ResolveCase {
  PathStyle m_Style;
  const char16_t* m_LinkPath;
  std::u16string m_Target;
  // A 1 does not by itself mean that `result` was left alone: an overlong full target also returns
  // 1 but is handed back with the prefix.
  int m_Expected;
  std::u16string m_Result;  // what `result` holds afterwards
};

class ResolveLinkTargetTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveLinkTargetTest, Cases) {
  const ResolveCase& c = GetParam();
  std::u16string result = u"untouched";
  EXPECT_EQ(ResolveLinkTarget(c.m_LinkPath, c.m_Target, result, c.m_Style), c.m_Expected);
  EXPECT_EQ(result, c.m_Result);
}

// 3 + 258 characters, two more than the 259 that fit the shell's limit, so it needs the prefix.
const std::u16string kLongTarget = u"C:\\" + std::u16string(258, u'a');  // 261 characters
const std::u16string kLongPrefixed = u"\\\\?\\C:\\" + std::u16string(258, u'a');

// For "C:\x\y\link" and "..\t" the link's name is cut off, the rest is joined to "C:\x\t", and
// then the prefix is added. The ".." has to be gone by then, because Windows does not resolve it
// behind "\\?\". A short UNC result stays plain.
INSTANTIATE_TEST_SUITE_P(
    Windows, ResolveLinkTargetTest,
    ::testing::Values(
        ResolveCase{kWin, u"C:\\x\\y\\link", u"..\\t", 0, u"\\\\?\\C:\\x\\t"},
        ResolveCase{kWin, u"\\\\srv\\share\\d\\link", u"t", 0, u"\\\\srv\\share\\d\\t"},
        ResolveCase{kWin, u"C:\\x\\link", kLongTarget, 1, u"\\\\?\\" + kLongTarget},
        ResolveCase{kWin, u"C:\\x\\link", kLongPrefixed, 1, u"untouched"},
        ResolveCase{kWin, u"link", u"..\\t", 1, u"untouched"},
        ResolveCase{kWin, u"C:\\x\\link", u"D:\\t", 1, u"untouched"},
        ResolveCase{kWin, u"C:\\x\\link", u"Volume{01234567-89ab-cdef-0123-456789abcdef}\\t", 1, u"untouched"},
        ResolveCase{kWin, u"C:\\x\\link", u"\\\\?\\C:\\t", 1, u"untouched"},
        // A prefixed relative text is joined without its prefix.
        ResolveCase{kWin, u"C:\\x\\y\\link", u"\\\\?\\..\\t", 0, u"\\\\?\\C:\\x\\t"},
        // A prefixed link path keeps its prefix once.
        ResolveCase{kWin, u"\\\\?\\C:\\x\\y\\link", u"..\\t", 0, u"\\\\?\\C:\\x\\t"},
        ResolveCase{kWin, u"\\\\?\\C:\\x\\y\\link", u"\\\\?\\..\\t", 0, u"\\\\?\\C:\\x\\t"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_LinkPath, row.param.m_Target); });

// "/link" with "../../t" gives "/t": a ".." at the root has nothing left to remove.
INSTANTIATE_TEST_SUITE_P(Posix, ResolveLinkTargetTest,
                         ::testing::Values(ResolveCase{kPosix, u"/x/y/link", u"../t", 0, u"/x/t"},
                                           ResolveCase{kPosix, u"/x/y/link", u"b/./t", 0, u"/x/y/b/t"},
                                           ResolveCase{kPosix, u"/link", u"../../t", 0, u"/t"},
                                           ResolveCase{kPosix, u"/x/link", u"/srv/t", 1, u"untouched"},
                                           ResolveCase{kPosix, u"link", u"t", 1, u"untouched"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_LinkPath, row.param.m_Target); });

TEST(ResolveLinkTarget, JoinsBeyondTheShellLimitInTheLongForm) {
  // The link's directory alone is longer than the shell functions accept.
  const std::u16string directory = u"C:\\" + std::u16string(270, u'd');
  std::u16string result;
  ASSERT_EQ(ResolveLinkTarget(directory + u"\\link", u"t", result, kWin), 0);
  EXPECT_EQ(result, u"\\\\?\\" + directory + u"\\t");

  // 282 characters. In the long form "\\?\UNC\" takes the place of the two leading backslashes.
  const std::u16string share = u"\\\\srv\\share\\" + std::u16string(270, u'd');
  ASSERT_EQ(ResolveLinkTarget(share + u"\\link", u"t", result, kWin), 0);
  EXPECT_EQ(result, u"\\\\?\\UNC\\srv\\share\\" + std::u16string(270, u'd') + u"\\t");
  // A result that fits the shell's limit again is the plain UNC path.
  ASSERT_EQ(ResolveLinkTarget(share + u"\\link", u"..\\t", result, kWin), 0);
  EXPECT_EQ(result, u"\\\\srv\\share\\t");
}

}  // namespace
}  // namespace tnv
