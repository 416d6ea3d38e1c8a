/*
 * Pins down when one path equals or lies inside another under Windows and POSIX rules. A table
 * feeds PathContains a haystack, a needle and a style, and one parameterised test compares the
 * returned position with the expected one. A match has to start at the beginning of the path and
 * end at a component boundary; Windows style folds ASCII letters only, POSIX style folds nothing.
 * PathsEqual is checked apart for the same case rule, including its default style.
 */
#include "engine/model/path_contains.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text.h"

#include "tests/support/case_name.h"

namespace tnv {
namespace {

struct ContainsCase {
  const char* m_Name;
  PathStyle m_Style;
  const char16_t* m_Haystack;
  const char16_t* m_Needle;
  // Index in the haystack just past the needle, or nullopt when it is not contained. Zero is a
  // real hit, which an empty needle gives, so the two must stay distinct.
  std::optional<std::size_t> m_After;
};

class PathContainsCase : public ::testing::TestWithParam<ContainsCase> {};

// Positions count the haystack's own units: with "\\?\" on the haystack alone, "C:\src" ends at 4
// + 6 = 10; with it on the needle alone, at 6. A separator that ends the needle is counted, so
// "/v/src/" gives 7 in "/v/src/x" but does not match the bare "/v/src". '[' and '{' differ by 0x20
// just as a letter pair does, so a fold that flipped that bit without checking for a letter would
// wrongly accept "C:\{X}".
INSTANTIATE_TEST_SUITE_P(
    WholeComponentsByThePlatformsCaseRule, PathContainsCase,
    ::testing::Values(
        ContainsCase{"WindowsFoldsAsciiLetters", PathStyle::Windows, u"C:\\Data\\x", u"c:\\data", 7},
        ContainsCase{"WindowsKeepsUmlautCase", PathStyle::Windows, u"C:\\\u00c4rger\\x", u"C:\\\u00e4rger", std::nullopt},
        ContainsCase{"WindowsUmlautSameCase", PathStyle::Windows, u"C:\\\u00e4rger\\x", u"C:\\\u00e4RGER", 8},
        ContainsCase{"WindowsNoFoldingBeyondAtoZ", PathStyle::Windows, u"C:\\[x]", u"C:\\{X}", std::nullopt},
        ContainsCase{"WindowsSiblingWithLongerNameIsOutside", PathStyle::Windows, u"C:\\src2\\x", u"C:\\src",
                     std::nullopt},
        ContainsCase{"WindowsEqualPath", PathStyle::Windows, u"C:\\src", u"C:\\SRC", 6},
        ContainsCase{"WindowsDriveRootWithSeparator", PathStyle::Windows, u"C:\\x", u"C:\\", 3},
        ContainsCase{"WindowsDriveWithoutSeparator", PathStyle::Windows, u"\\\\?\\C:\\x", u"\\\\?\\C:", 6},
        ContainsCase{"WindowsNotInTheMiddle", PathStyle::Windows, u"D:\\copy\\C:\\src\\x", u"C:\\src", std::nullopt},
        ContainsCase{"WindowsPrefixOnlyOnHaystack", PathStyle::Windows, u"\\\\?\\C:\\src\\x", u"C:\\src", 10},
        ContainsCase{"WindowsPrefixOnlyOnNeedle", PathStyle::Windows, u"C:\\src\\x", u"\\\\?\\C:\\src", 6},
        ContainsCase{"PosixIsCaseSensitive", PathStyle::Posix, u"/t/A/x", u"/t/a", std::nullopt},
        ContainsCase{"PosixSameCase", PathStyle::Posix, u"/t/A/x", u"/t/A", 4},
        ContainsCase{"PosixSiblingWithLongerNameIsOutside", PathStyle::Posix, u"/v/src2/x", u"/v/src", std::nullopt},
        ContainsCase{"PosixNeedleWithSeparator", PathStyle::Posix, u"/v/src/x", u"/v/src/", 7},
        ContainsCase{"PosixNeedleWithSeparatorNotEqualPath", PathStyle::Posix, u"/v/src", u"/v/src/", std::nullopt},
        ContainsCase{"PosixVolumeRoot", PathStyle::Posix, u"/home/x", u"/", 1},
        ContainsCase{"PosixBackslashIsAName", PathStyle::Posix, u"/v/src\\x", u"/v/src", std::nullopt},
        ContainsCase{"PosixNotInTheMiddle", PathStyle::Posix, u"/srv/data/data", u"data", std::nullopt},
        ContainsCase{"EmptyNeedleAtTheStart", PathStyle::Posix, u"path", u"", 0},
        ContainsCase{"BothEmpty", PathStyle::Windows, u"", u"", 0},
        ContainsCase{"NeedleLongerThanHaystack", PathStyle::Posix, u"/ab", u"/abc", std::nullopt}),
    [](const ::testing::TestParamInfo<ContainsCase>& p) { return std::string(p.param.m_Name); });

TEST_P(PathContainsCase, GivesThePositionAfterTheNeedle) {
  EXPECT_EQ(PathContains(GetParam().m_Haystack, GetParam().m_Needle, GetParam().m_Style), GetParam().m_After);
}

TEST(PathsEqual, FollowsThePlatformsRuleForNames) {
  EXPECT_TRUE(PathsEqual(u"C:\\Dst", u"c:\\dst", PathStyle::Windows));
  EXPECT_FALSE(PathsEqual(u"C:\\\u00c4", u"C:\\\u00e4", PathStyle::Windows));
  EXPECT_FALSE(PathsEqual(u"/t/A", u"/t/a", PathStyle::Posix));
  EXPECT_TRUE(PathsEqual(u"/t/A", u"/t/A", PathStyle::Posix));
  // The native rule is the one the engine uses by default.
  EXPECT_EQ(PathsEqual(u"/t/A", u"/t/a"), kNativePathStyle == PathStyle::Windows);
}

}  // namespace
}  // namespace tnv
