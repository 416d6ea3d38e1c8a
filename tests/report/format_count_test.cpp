// The report's numbers: the m and g units and the locale's digit grouping.
#include "report/format_count.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "tests/support/case_name.h"

namespace tnv {
namespace {

constexpr std::uint64_t kMebi = std::uint64_t{1} << 20;
constexpr std::uint64_t kGibi = std::uint64_t{1} << 30;
constexpr std::uint64_t kTebi = std::uint64_t{1} << 40;

const platform::DigitGrouping kUngrouped{};
const platform::DigitGrouping kThousands{u",", "\3"};

struct CountCase {
  std::uint64_t m_Value;
  std::u16string_view m_Plain;    // without grouping (the C locale)
  std::u16string_view m_Grouped;  // with "," every three digits
};

class FormatCountCase : public ::testing::TestWithParam<CountCase> {};

TEST_P(FormatCountCase, PrintsUnitsAndGroups) {
  EXPECT_EQ(FormatCount(GetParam().m_Value, kUngrouped), GetParam().m_Plain);
  EXPECT_EQ(FormatCount(GetParam().m_Value, kThousands), GetParam().m_Grouped);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatCountCase,
    ::testing::Values(CountCase{0, u"0", u"0"}, CountCase{999, u"999", u"999"}, CountCase{1000, u"1000", u"1,000"},
                      CountCase{kMebi - 1, u"1048575", u"1,048,575"}, CountCase{kMebi, u"1 m", u"1 m"},
                      CountCase{5000000, u"4 m", u"4 m"}, CountCase{kGibi - 1, u"1023 m", u"1,023 m"},
                      CountCase{kGibi, u"1024 m", u"1,024 m"},
                      // Whole gibibytes only: one and a half prints as one.
                      CountCase{kGibi + kGibi / 2, u"1024 m", u"1,024 m"},
                      CountCase{3 * kGibi, u"3072 m", u"3,072 m"},
                      CountCase{kTebi - 1, u"1047552 m", u"1,047,552 m"},
                      CountCase{kTebi, u"1024 g", u"1,024 g"},
                      CountCase{UINT64_MAX, u"17179869183 g", u"17,179,869,183 g"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Value); });

struct GroupCase {
  std::u16string_view m_Separator;
  std::string_view m_Sizes;
  std::uint64_t m_Value;
  std::u16string_view m_Text;
};

class GroupDigitsCase : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupDigitsCase, FollowsTheLocalesGroupSizes) {
  const GroupCase& c = GetParam();
  const platform::DigitGrouping grouping{std::u16string(c.m_Separator), std::string(c.m_Sizes)};
  EXPECT_EQ(GroupDigits(c.m_Value, grouping), c.m_Text);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, GroupDigitsCase,
    ::testing::Values(
        // German style separator, and a French narrow no-break space.
        GroupCase{u".", "\3", 1234567, u"1.234.567"}, GroupCase{u"\u202F", "\3", 1234567, u"1\u202F234\u202F567"},
        // Indian lakh grouping: three, then twos.
        GroupCase{u",", "\3\2", 12345678, u"1,23,45,678"},
        // CHAR_MAX ends the grouping.
        GroupCase{u",", std::string_view("\3\x7f", 2), 123456789, u"123456,789"},
        // Exactly one group, and no grouping without sizes.
        GroupCase{u",", "\3", 123, u"123"}, GroupCase{u",", "", 1234567, u"1234567"},
        GroupCase{u"", "\3", 1234567, u"1234567"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Value, row.param.m_Text); });

}  // namespace
}  // namespace tnv
