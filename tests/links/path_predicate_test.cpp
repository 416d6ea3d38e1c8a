// The yes-or-no path questions whose tables path_forms_test.cpp and
// shell_path_test.cpp instantiate.
#include "tests/links/path_predicate_test.h"

#include "platform/text.h"

namespace tnv::test {

TEST_P(PathPredicateTest, Answers) {
  const PredicateCase& c = GetParam();
  EXPECT_EQ(c.m_Predicate(c.m_Path, c.m_Style), c.m_Expected) << U8(c.m_Path);
}

}  // namespace tnv::test
