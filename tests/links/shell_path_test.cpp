// Our own shell path functions, in the behaviour the link primitives rely on.
#include "links/shell_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace tnv::shellpath {
namespace {

constexpr PathStyle kWin = PathStyle::Windows;
constexpr PathStyle kPosix = PathStyle::Posix;

TEST(ShellPath, IsRelative) {
  EXPECT_TRUE(IsRelative(u"", kWin));
  EXPECT_TRUE(IsRelative(u"..\\a", kWin));
  EXPECT_TRUE(IsRelative(u"a\\b", kWin));
  EXPECT_FALSE(IsRelative(u"C:\\a", kWin));
  EXPECT_FALSE(IsRelative(u"C:a", kWin));
  EXPECT_FALSE(IsRelative(u"\\a", kWin));
  EXPECT_FALSE(IsRelative(u"\\\\srv\\share", kWin));
  EXPECT_FALSE(IsRelative(u"\\\\?\\C:\\a", kWin));
  EXPECT_TRUE(IsRelative(u"a/b", kPosix));
  EXPECT_FALSE(IsRelative(u"/a", kPosix));
}

TEST(ShellPath, FindFileName) {
  EXPECT_EQ(FindFileName(u"C:\\a\\b", kWin), 5u);
  EXPECT_EQ(FindFileName(u"C:\\a\\b\\", kWin), 5u);
  EXPECT_EQ(FindFileName(u"C:\\", kWin), 0u);
  EXPECT_EQ(FindFileName(u"link", kWin), 0u);
  EXPECT_EQ(FindFileName(u"C:x", kWin), 2u);
  EXPECT_EQ(FindFileName(u"/x/a/l", kPosix), 5u);
  EXPECT_EQ(FindFileName(u"a:b", kPosix), 0u);  // ':' is an ordinary character on Linux
}

TEST(ShellPath, RootsAndUnc) {
  EXPECT_EQ(RootLength(u"C:\\a", kWin), 3u);
  EXPECT_EQ(RootLength(u"\\\\srv\\share\\d", kWin), 12u);
  EXPECT_EQ(RootLength(u"\\\\?\\C:\\a", kWin), 7u);
  EXPECT_EQ(RootLength(u"\\\\?\\UNC\\srv\\share\\d", kWin), 18u);
  EXPECT_EQ(RootLength(u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x", kWin), 49u);
  EXPECT_EQ(RootLength(u"a\\b", kWin), 0u);
  EXPECT_EQ(RootLength(u"/a", kPosix), 1u);

  for (const char16_t* root : {u"C:\\", u"\\", u"\\\\srv", u"\\\\srv\\share", u"\\\\?\\C:\\", u"\\\\?\\UNC\\srv\\share",
                               u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\"}) {
    EXPECT_TRUE(IsRoot(root, kWin)) << U8(root);
  }
  for (const char16_t* notRoot : {u"C:", u"C:\\a", u"a\\", u"\\\\srv\\share\\d", u""}) {
    EXPECT_FALSE(IsRoot(notRoot, kWin)) << U8(notRoot);
  }
  EXPECT_TRUE(IsRoot(u"/", kPosix));
  EXPECT_FALSE(IsRoot(u"/a", kPosix));

  EXPECT_TRUE(IsUnc(u"\\\\srv\\share", kWin));
  EXPECT_TRUE(IsUnc(u"\\\\?\\UNC\\srv\\share", kWin));
  EXPECT_FALSE(IsUnc(u"\\\\?\\C:\\x", kWin));
  EXPECT_FALSE(IsUnc(u"//srv/share", kPosix));
}

struct TwoPaths {
  const char16_t* m_In;
  const char16_t* m_Out;
};

class CanonicalizeTest : public ::testing::TestWithParam<TwoPaths> {};

TEST_P(CanonicalizeTest, WindowsStyle) {
  std::u16string out;
  ASSERT_TRUE(Canonicalize(GetParam().m_In, out, kWin));
  EXPECT_EQ(out, GetParam().m_Out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalizeTest,
    ::testing::Values(TwoPaths{u"A:\\name_1\\.\\name_2\\..\\name_3", u"A:\\name_1\\name_3"},
                      TwoPaths{u"A:\\name_1\\..\\name_2\\.\\name_3", u"A:\\name_2\\name_3"},
                      TwoPaths{u"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", u"A:\\name_1\\name_2"},
                      TwoPaths{u"A:\\..", u"A:\\"}, TwoPaths{u"C:\\a\\", u"C:\\a\\"},
                      TwoPaths{u"C:\\x\\y\\..\\t", u"C:\\x\\t"},
                      TwoPaths{u"\\\\?\\C:\\x\\y\\..\\..\\..\\t", u"\\\\?\\C:\\t"},
                      TwoPaths{u"\\\\srv\\share\\d\\..\\..\\t", u"\\\\srv\\share\\t"}, TwoPaths{u"", u"\\"}));

TEST(ShellPath, CanonicalizePosix) {
  std::u16string out;
  ASSERT_TRUE(Canonicalize(u"/x/y/../t/./u/", out, kPosix));
  EXPECT_EQ(out, u"/x/t/u/");
  ASSERT_TRUE(Canonicalize(u"/../a", out, kPosix));
  EXPECT_EQ(out, u"/a");
}

TEST(ShellPath, ShellLimitIs260CharactersWithTheTerminator) {
  std::u16string out;
  const std::u16string fits = u"C:\\" + std::u16string(256, u'a');  // 259 characters
  EXPECT_TRUE(Canonicalize(fits, out, kWin));
  EXPECT_FALSE(Canonicalize(fits + u"a", out, kWin));
  EXPECT_FALSE(Combine(u"C:\\x\\", std::u16string(255, u'a'), out, kWin));
  EXPECT_TRUE(Combine(u"C:\\x\\", std::u16string(254, u'a'), out, kWin));
  // The Posix style has only the path buffer's limit.
  EXPECT_TRUE(Canonicalize(u"/" + std::u16string(4000, u'a'), out, kPosix));
}

TEST(ShellPath, Combine) {
  std::u16string out;
  ASSERT_TRUE(Combine(u"C:\\x\\y\\", u"..\\t", out, kWin));
  EXPECT_EQ(out, u"C:\\x\\t");
  ASSERT_TRUE(Combine(u"C:\\x", u"t", out, kWin));
  EXPECT_EQ(out, u"C:\\x\\t");
  ASSERT_TRUE(Combine(u"C:\\x\\y", u"D:\\t", out, kWin));
  EXPECT_EQ(out, u"D:\\t");
  ASSERT_TRUE(Combine(u"C:\\x\\y", u"\\t", out, kWin));
  EXPECT_EQ(out, u"C:\\t");
  ASSERT_TRUE(Combine(u"/x/y/", u"../t", out, kPosix));
  EXPECT_EQ(out, u"/x/t");
  ASSERT_TRUE(Combine(u"/x/y", u"/t", out, kPosix));
  EXPECT_EQ(out, u"/t");
}

struct RelativeCase {
  const char16_t* m_From;
  bool m_FromIsDirectory;
  const char16_t* m_To;
  const char16_t* m_Expected;  // nullptr: fails
};

class RelativePathToTest : public ::testing::TestWithParam<std::pair<PathStyle, RelativeCase>> {};

TEST_P(RelativePathToTest, Cases) {
  const auto& [style, c] = GetParam();
  std::u16string out = u"untouched";
  const bool ok = RelativePathTo(c.m_From, c.m_FromIsDirectory, c.m_To, true, out, style);
  if (c.m_Expected == nullptr) {
    EXPECT_FALSE(ok) << U8(out);
  } else {
    ASSERT_TRUE(ok);
    EXPECT_EQ(out, c.m_Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RelativePathToTest,
    ::testing::Values(
        std::pair{kWin, RelativeCase{u"C:\\a", true, u"C:\\a\\b\\t", u".\\b\\t"}},
        std::pair{kWin, RelativeCase{u"C:\\a\\l", false, u"C:\\a\\b\\t", u".\\b\\t"}},
        std::pair{kWin, RelativeCase{u"C:\\FolderA\\FolderB\\FolderC", true, u"C:\\FolderA\\FolderD\\FolderE",
                                     u"..\\..\\FolderD\\FolderE"}},
        std::pair{kWin, RelativeCase{u"C:\\a\\b", true, u"c:\\A\\x", u"..\\x"}},
        std::pair{kWin, RelativeCase{u"C:\\", true, u"C:\\t", u".\\t"}},
        std::pair{kWin, RelativeCase{u"C:\\a\\b", true, u"C:\\a", u".."}},
        std::pair{kWin, RelativeCase{u"C:\\a", true, u"D:\\a\\t", nullptr}},
        std::pair{kWin, RelativeCase{u"\\\\srv\\share\\a", true, u"\\\\srv\\other\\a", nullptr}},
        std::pair{kWin, RelativeCase{u"C:\\ab", true, u"C:\\abc\\t", u"..\\abc\\t"}}));

INSTANTIATE_TEST_SUITE_P(
    Posix, RelativePathToTest,
    ::testing::Values(std::pair{kPosix, RelativeCase{u"/x/a", true, u"/x/a/b/t", u"./b/t"}},
                      std::pair{kPosix, RelativeCase{u"/x/a/l", false, u"/x/c/t", u"../c/t"}},
                      std::pair{kPosix, RelativeCase{u"/", true, u"/t", u"./t"}},
                      // Linux names differ by case.
                      std::pair{kPosix, RelativeCase{u"/x/A", true, u"/x/a/t", u"../a/t"}},
                      std::pair{kPosix, RelativeCase{u"x/a", true, u"/x/a/t", nullptr}}));

}  // namespace
}  // namespace tnv::shellpath
