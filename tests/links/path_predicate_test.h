// A yes-or-no question about one path in a given style, as a value-
// parameterised test: each test file instantiates it with its own table, and
// the instantiation's name says which function is asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "links/path_style.h"
#include "platform/text.h"

namespace tnv::test {

struct PredicateCase {
  bool (*m_Predicate)(std::u16string_view, PathStyle);
  std::u16string m_Path;
  PathStyle m_Style;
  bool m_Expected;
};

class PathPredicateTest : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(PathPredicateTest, Answers) {
  const PredicateCase& c = GetParam();
  EXPECT_EQ(c.m_Predicate(c.m_Path, c.m_Style), c.m_Expected) << U8(c.m_Path);
}

}  // namespace tnv::test
