#include "engine/path_contains.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/case_name.h"

namespace tnv {
namespace {

struct ContainsCase {
  const char16_t* m_Haystack;
  const char16_t* m_Needle;
  std::optional<std::size_t> m_After;
};

class PathContainsCase : public ::testing::TestWithParam<ContainsCase> {};

INSTANTIATE_TEST_SUITE_P(
    FoldsOnlyAsciiLetters, PathContainsCase,
    ::testing::Values(ContainsCase{u"C:\\Data\\x", u"c:\\data", 7}, ContainsCase{u"abc", u"ABC", 3},
                      ContainsCase{u"\u00c4rger", u"\u00e4rger", std::nullopt},  // Ä is not ä
                      ContainsCase{u"\u00e4rger", u"\u00e4RGER", 5},
                      ContainsCase{u"[x]", u"{X}", std::nullopt},  // no folding beyond A-Z
                      ContainsCase{u"/srv/data/data", u"data", 9}, ContainsCase{u"path", u"", 0},
                      ContainsCase{u"", u"", 0}, ContainsCase{u"ab", u"abc", std::nullopt},
                      ContainsCase{u"x/Y/z", u"/y/", 4}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Haystack, row.param.m_Needle); });

TEST_P(PathContainsCase, GivesThePositionAfterTheFirstOccurrence) {
  EXPECT_EQ(PathContains(GetParam().m_Haystack, GetParam().m_Needle), GetParam().m_After);
}

}  // namespace
}  // namespace tnv
