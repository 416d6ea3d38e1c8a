// The text steps of making a symbolic link: the relative text and the form
// of an absolute link's paths.
#include <gtest/gtest.h>

#include <string>

#include "links/symlink.h"
#include "platform/text.h"
#include "tests/links/path_styles.h"
#include "tests/support/case_name.h"

namespace tnv {
namespace {

using test::kPosix;
using test::kWin;

struct TextCase {
  PathStyle m_Style;
  std::u16string m_Link;
  std::u16string m_Target;
  bool m_Directory;
  const char16_t* m_Expected;  // nullptr: the link is made absolute
};

class RelativeSymlinkTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RelativeSymlinkTextTest, Cases) {
  const TextCase& c = GetParam();
  std::u16string text = u"untouched";
  const bool relative = RelativeSymlinkText(c.m_Link, c.m_Target, c.m_Directory, c.m_Style, text);
  if (c.m_Expected == nullptr) {
    EXPECT_FALSE(relative) << U8(text);
  } else {
    ASSERT_TRUE(relative);
    EXPECT_EQ(text, c.m_Expected);
  }
}

const std::u16string kLongName(260, u'n');

INSTANTIATE_TEST_SUITE_P(
    Windows, RelativeSymlinkTextTest,
    ::testing::Values(
        // Command d: both paths full, with the prefix; ".\" is dropped.
        TextCase{kWin, u"\\\\?\\C:\\a\\l", u"\\\\?\\C:\\a\\b\\t", true, u"b\\t"},
        TextCase{kWin, u"\\\\?\\C:\\a\\l", u"\\\\?\\C:\\a\\b\\t", false, u"b\\t"},
        TextCase{kWin, u"C:\\a\\b\\l", u"C:\\a\\c\\t", true, u"..\\c\\t"},
        // Directly below a drive root the place is the root itself.
        TextCase{kWin, u"\\\\?\\C:\\l", u"\\\\?\\C:\\t", true, u"t"},
        TextCase{kWin, u"C:\\l", u"C:\\x\\t", true, u"x\\t"},
        // Another volume: no relative form.
        TextCase{kWin, u"\\\\?\\C:\\a\\l", u"\\\\?\\D:\\a\\t", true, nullptr},
        // Paths that do not fit the shell's functions.
        TextCase{kWin, u"\\\\?\\C:\\a\\l", u"\\\\?\\C:\\a\\" + kLongName, true, nullptr}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Link, row.param.m_Target); });

INSTANTIATE_TEST_SUITE_P(Posix, RelativeSymlinkTextTest,
                         ::testing::Values(TextCase{kPosix, u"/x/a/l", u"/x/a/b/t", true, u"b/t"},
                                           TextCase{kPosix, u"/x/a/l", u"/x/a/b/t", false, u"b/t"},
                                           TextCase{kPosix, u"/x/a/l", u"/x/c/t", false, u"../c/t"},
                                           TextCase{kPosix, u"/l", u"/t", true, u"t"},
                                           TextCase{kPosix, u"/x/l", u"/x", true, u"."},
                                           // Linux has no 260-character limit.
                                           TextCase{kPosix, u"/x/l", u"/x/" + kLongName, true,
                                                    kLongName.c_str()},
                                           TextCase{kPosix, u"l", u"/x/t", true, nullptr}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Link, row.param.m_Target); });

TEST(AbsoluteLinkForm, ShortPrefixedPathsLoseThePrefix) {
  std::u16string path = u"\\\\?\\C:\\l.txt";
  EXPECT_EQ(AbsoluteLinkForm(path, kWin), u"C:\\l.txt");
  EXPECT_EQ(path, u"\\\\?\\C:\\l.txt");  // the caller's buffer is not changed for that

  std::u16string volume = u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x";
  EXPECT_EQ(AbsoluteLinkForm(volume, kWin), volume);
}

TEST(AbsoluteLinkForm, LongPathsGetThePrefixInPlace) {
  const std::u16string longPath = u"C:\\" + kLongName;
  std::u16string path = longPath;
  EXPECT_EQ(AbsoluteLinkForm(path, kWin), u"\\\\?\\" + longPath);
  EXPECT_EQ(path, u"\\\\?\\" + longPath);  // the caller sees the prefixed path

  std::u16string share = u"\\\\srv\\share\\" + kLongName;
  EXPECT_EQ(AbsoluteLinkForm(share, kWin), u"\\\\?\\UNC\\srv\\share\\" + kLongName);

  std::u16string relative = u"a\\" + kLongName;
  EXPECT_EQ(AbsoluteLinkForm(relative, kWin), u"a\\" + kLongName);

  std::u16string posix = u"/" + kLongName;
  EXPECT_EQ(AbsoluteLinkForm(posix, kPosix), u"/" + kLongName);
}

}  // namespace
}  // namespace tnv
