// Our own shell path functions, in the behaviour the link primitives rely on.
#include "links/shell_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/links/path_predicate_test.h"
#include "tests/links/path_styles.h"
#include "tests/support/case_name.h"

namespace tnv::shellpath {
namespace {

using test::kPosix;
using test::kWin;

using test::PathPredicateTest;
using test::PredicateCase;

// Pins down path functions that work on the text alone, in the Windows and the Posix style: what
// is relative, a root or UNC, where the root ends and the file name starts, and how paths are
// tidied, joined and expressed relative to each other. Most cases are table rows run by a shared
// test body, with the style passed along; the length limits and some Posix cases have plain tests.
// Functions that build a path return success and write to an out string. Relative is judged by how
// the text starts, so "C:a" and "\a" are not relative.
INSTANTIATE_TEST_SUITE_P(
    IsRelative, PathPredicateTest,
    ::testing::Values(PredicateCase{&IsRelative, u"", kWin, true},
                      PredicateCase{&IsRelative, u"..\\a", kWin, true},
                      PredicateCase{&IsRelative, u"a\\b", kWin, true},
                      PredicateCase{&IsRelative, u"C:\\a", kWin, false},
                      PredicateCase{&IsRelative, u"C:a", kWin, false},
                      PredicateCase{&IsRelative, u"\\a", kWin, false},
                      PredicateCase{&IsRelative, u"\\\\srv\\share", kWin, false},
                      PredicateCase{&IsRelative, u"\\\\?\\C:\\a", kWin, false},
                      PredicateCase{&IsRelative, u"a/b", kPosix, true},
                      PredicateCase{&IsRelative, u"/a", kPosix, false}),
    [](const auto& row) { return ::tnv::test::PredicateCaseName(row); });

// A drive needs its backslash to be a root, so "C:" is none, while a server or a share is a root
// without one. Any name below it, as in "\\srv\share\d", ends that. The empty path is relative but
// no root.
INSTANTIATE_TEST_SUITE_P(
    IsRoot, PathPredicateTest,
    ::testing::Values(PredicateCase{&IsRoot, u"C:\\", kWin, true},
                      PredicateCase{&IsRoot, u"\\", kWin, true},
                      PredicateCase{&IsRoot, u"\\\\srv", kWin, true},
                      PredicateCase{&IsRoot, u"\\\\srv\\share", kWin, true},
                      PredicateCase{&IsRoot, u"\\\\?\\C:\\", kWin, true},
                      PredicateCase{&IsRoot, u"\\\\?\\UNC\\srv\\share", kWin, true},
                      PredicateCase{&IsRoot, u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", kWin,
                                    true},
                      PredicateCase{&IsRoot, u"C:", kWin, false},
                      PredicateCase{&IsRoot, u"C:\\a", kWin, false},
                      PredicateCase{&IsRoot, u"a\\", kWin, false},
                      PredicateCase{&IsRoot, u"\\\\srv\\share\\d", kWin, false},
                      PredicateCase{&IsRoot, u"", kWin, false},
                      PredicateCase{&IsRoot, u"/", kPosix, true},
                      PredicateCase{&IsRoot, u"/a", kPosix, false}),
    [](const auto& row) { return ::tnv::test::PredicateCaseName(row); });

// Two leading backslashes are not enough: "\\?\C:\x" has them too, and only the "UNC" after the
// prefix makes a prefixed path a network path.
INSTANTIATE_TEST_SUITE_P(IsUnc, PathPredicateTest,
                         ::testing::Values(PredicateCase{&IsUnc, u"\\\\srv\\share", kWin, true},
                                           PredicateCase{&IsUnc, u"\\\\?\\UNC\\srv\\share", kWin, true},
                                           PredicateCase{&IsUnc, u"\\\\?\\C:\\x", kWin, false},
                                           PredicateCase{&IsUnc, u"//srv/share", kPosix, false}),
    [](const auto& row) { return ::tnv::test::PredicateCaseName(row); });

// A length found in one path; the instantiation names the function asked.
struct LengthCase {
  // A pointer, so that FindFileName and RootLength can share one test body. Both results count
  // UTF-16 units from the start of the path.
  std::size_t (*m_Length)(std::u16string_view, PathStyle);
  const char16_t* m_Path;
  PathStyle m_Style;
  std::size_t m_Expected;
};

class PathLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PathLengthTest, Answers) {
  const LengthCase& c = GetParam();
  EXPECT_EQ(c.m_Length(c.m_Path, c.m_Style), c.m_Expected) << U8(c.m_Path);
}

// The result is where the last name starts: 5 in "C:\a\b", and still 5 with a closing backslash,
// which belongs to that name. A drive root has no name and gives 0, the same as "link", which is
// all name, so 0 alone does not tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    FindFileName, PathLengthTest,
    ::testing::Values(LengthCase{&FindFileName, u"C:\\a\\b", kWin, 5},
                      LengthCase{&FindFileName, u"C:\\a\\b\\", kWin, 5},
                      LengthCase{&FindFileName, u"C:\\", kWin, 0},
                      LengthCase{&FindFileName, u"link", kWin, 0},
                      LengthCase{&FindFileName, u"C:x", kWin, 2},
                      LengthCase{&FindFileName, u"/x/a/l", kPosix, 5},
                      // ':' is an ordinary character on Linux
                      LengthCase{&FindFileName, u"a:b", kPosix, 0}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Path); });

// The separator that ends the root is counted: 3 for "C:\", 12 for "\\srv\share\". A prefix counts
// as well, so "\\?\C:\" is 4 + 3 = 7, and a volume root is 4 + 6 + 38 + 1 = 49 with its braces and
// backslash. A relative path has a root of length 0.
INSTANTIATE_TEST_SUITE_P(
    RootLength, PathLengthTest,
    ::testing::Values(LengthCase{&RootLength, u"C:\\a", kWin, 3},
                      LengthCase{&RootLength, u"\\\\srv\\share\\d", kWin, 12},
                      LengthCase{&RootLength, u"\\\\?\\C:\\a", kWin, 7},
                      LengthCase{&RootLength, u"\\\\?\\UNC\\srv\\share\\d", kWin, 18},
                      LengthCase{&RootLength,
                                 u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x", kWin, 49},
                      LengthCase{&RootLength, u"a\\b", kWin, 0},
                      LengthCase{&RootLength, u"/a", kPosix, 1}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Path); });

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

// Each ".." removes the name before it. In the third row name_3 and name_4 both go, leaving
// "A:\name_1\name_2". At the root a ".." is dropped: three of them after "\\?\C:\x\y" still end at
// "\\?\C:\t", and a share cannot be left either. A closing backslash survives, and an empty path
// becomes "\".
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalizeTest,
    ::testing::Values(TwoPaths{u"A:\\name_1\\.\\name_2\\..\\name_3", u"A:\\name_1\\name_3"},
                      TwoPaths{u"A:\\name_1\\..\\name_2\\.\\name_3", u"A:\\name_2\\name_3"},
                      TwoPaths{u"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", u"A:\\name_1\\name_2"},
                      TwoPaths{u"A:\\..", u"A:\\"}, TwoPaths{u"C:\\a\\", u"C:\\a\\"},
                      TwoPaths{u"C:\\x\\y\\..\\t", u"C:\\x\\t"},
                      TwoPaths{u"\\\\?\\C:\\x\\y\\..\\..\\..\\t", u"\\\\?\\C:\\t"},
                      TwoPaths{u"\\\\srv\\share\\d\\..\\..\\t", u"\\\\srv\\share\\t"}, TwoPaths{u"", u"\\"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_In); });

// The same rules with "/": the closing slash stays, and ".." at the root is dropped.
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
  // One more character makes 260, which leaves no room for the terminator.
  EXPECT_FALSE(Canonicalize(fits + u"a", out, kWin));
  // The limit holds for the joined path: 5 + 255 = 260 characters fail, 5 + 254 = 259 pass.
  EXPECT_FALSE(Combine(u"C:\\x\\", std::u16string(255, u'a'), out, kWin));
  EXPECT_TRUE(Combine(u"C:\\x\\", std::u16string(254, u'a'), out, kWin));
  // The Posix style has only the path buffer's limit.
  std::u16string deep(4001, u'a');
  // A slash and 4000 letters, far beyond 260, so the Windows limit is plainly not applied.
  deep[0] = u'/';
  EXPECT_TRUE(Canonicalize(deep, out, kPosix));
}

struct CombineCase {
  const char16_t* m_Directory;
  const char16_t* m_File;
  PathStyle m_Style;
  const char16_t* m_Expected;
};

class CombineTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineTest, JoinsAndCanonicalizes) {
  const CombineCase& c = GetParam();
  std::u16string out;
  ASSERT_TRUE(Combine(c.m_Directory, c.m_File, out, c.m_Style));
  EXPECT_EQ(out, c.m_Expected);
}

// A missing separator is added between directory and file. A file with a drive of its own, or a
// Posix file starting with "/", replaces the directory altogether. A Windows file starting with a
// single backslash keeps the directory's root only: "C:\x\y" and "\t" give "C:\t".
INSTANTIATE_TEST_SUITE_P(Cases, CombineTest,
                         ::testing::Values(CombineCase{u"C:\\x\\y\\", u"..\\t", kWin, u"C:\\x\\t"},
                                           CombineCase{u"C:\\x", u"t", kWin, u"C:\\x\\t"},
                                           CombineCase{u"C:\\x\\y", u"D:\\t", kWin, u"D:\\t"},
                                           CombineCase{u"C:\\x\\y", u"\\t", kWin, u"C:\\t"},
                                           CombineCase{u"/x/y/", u"../t", kPosix, u"/x/t"},
                                           CombineCase{u"/x/y", u"/t", kPosix, u"/t"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Directory, row.param.m_File); });

struct RelativeCase {
  const char16_t* m_From;
  // When false, the last name of m_From is a file, and the way starts in its directory: "C:\a\l"
  // then gives the same answer as the directory "C:\a".
  bool m_FromIsDirectory;
  const char16_t* m_To;
  const char16_t* m_Expected;  // nullptr: fails
};

// The style is paired with the case, so one test body serves both tables.
class RelativePathToTest : public ::testing::TestWithParam<std::pair<PathStyle, RelativeCase>> {};

TEST_P(RelativePathToTest, Cases) {
  const auto& [style, c] = GetParam();
  std::u16string out = u"untouched";
  const bool ok = RelativePathTo(c.m_From, c.m_FromIsDirectory, c.m_To, true, out, style);
  if (c.m_Expected == nullptr) {
    EXPECT_FALSE(ok) << U8(out);
  } else {
    // Asserted, because `out` has a meaning only after success.
    ASSERT_TRUE(ok);
    EXPECT_EQ(out, c.m_Expected);
  }
}

// From FolderC to FolderE the shared part is "C:\FolderA". Two names are left on the starting
// side, so the result is "..\..\" and then "FolderD\FolderE". A target below the start begins with
// ".\". Names are compared whole, so "C:\ab" and "C:\abc" share only the drive, and without regard
// to case. No relative path leads to another drive or share, so those rows fail.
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
        std::pair{kWin, RelativeCase{u"C:\\ab", true, u"C:\\abc\\t", u"..\\abc\\t"}}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.second.m_From, row.param.second.m_To); });

// From the file "/x/a/l" the way starts in "/x/a", hence a single ".." in "../c/t". In the last
// row the start has no root and the target has one, so they share nothing to count from.
INSTANTIATE_TEST_SUITE_P(
    Posix, RelativePathToTest,
    ::testing::Values(std::pair{kPosix, RelativeCase{u"/x/a", true, u"/x/a/b/t", u"./b/t"}},
                      std::pair{kPosix, RelativeCase{u"/x/a/l", false, u"/x/c/t", u"../c/t"}},
                      std::pair{kPosix, RelativeCase{u"/", true, u"/t", u"./t"}},
                      // Linux names differ by case.
                      std::pair{kPosix, RelativeCase{u"/x/A", true, u"/x/a/t", u"../a/t"}},
                      std::pair{kPosix, RelativeCase{u"x/a", true, u"/x/a/t", nullptr}}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.second.m_From, row.param.second.m_To); });

}  // namespace
}  // namespace tnv::shellpath
