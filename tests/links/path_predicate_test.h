// A yes-or-no question about one path in a given style, as a value-
// parameterised test: each test file instantiates it with its own table, and
// the instantiation's name says which function is asked. The test itself is
// defined once, in path_predicate_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "links/path_style.h"
#include "tests/support/case_name.h"

namespace tnv::test {

struct PredicateCase {
  bool (*m_Predicate)(std::u16string_view, PathStyle);
  std::u16string m_Path;
  PathStyle m_Style;
  bool m_Expected;
};

class PathPredicateTest : public ::testing::TestWithParam<PredicateCase> {};

// The row's path and style, as the case's name.
inline std::string PredicateCaseName(const ::testing::TestParamInfo<PredicateCase>& info) {
  return CaseName(info.index, info.param.m_Path, info.param.m_Style == PathStyle::Windows ? "win" : "posix");
}

}  // namespace tnv::test
