/*
 * Checks that OuterPattern finds a regular expression anywhere in a path regardless of case, and
 * that an object counts as compiled only after a successful Compile and until it is moved from.
 */
#include "engine/model/outer_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace tnv {
namespace {

TEST(OuterPattern, ExtendedSyntaxWithoutCaseAnywhereInThePath) {
  OuterPattern pattern;
  // The `$` ties both names to the end of the path, so "/src/.git/config" misses; the escaped dot
  // must really be there, so "/src/git" misses too.
  ASSERT_TRUE(OuterPattern::Compile(u"(node_modules|\\.git)$", pattern));
  EXPECT_TRUE(pattern.Matches(u"/src/app/NODE_MODULES"));
  EXPECT_TRUE(pattern.Matches(u"/src/.git"));
  EXPECT_FALSE(pattern.Matches(u"/src/.git/config"));
  EXPECT_FALSE(pattern.Matches(u"/src/git"));
}

TEST(OuterPattern, TextThatDoesNotCompileLeavesNothing) {
  OuterPattern pattern;
  // The group is never closed, so afterwards even the identical text must not match.
  EXPECT_FALSE(OuterPattern::Compile(u"a(b", pattern));
  EXPECT_FALSE(pattern.IsCompiled());
  EXPECT_FALSE(pattern.Matches(u"a(b"));
}

TEST(OuterPattern, CharactersBeyondTheBasicPlaneAndEscapedBytes) {
  OuterPattern pattern;
  ASSERT_TRUE(OuterPattern::Compile(u"^/x/\U0001F600.$", pattern));
#ifndef _WIN32
  EXPECT_TRUE(pattern.Matches(u"/x/\U0001F600\U0001F601"));  // one character each, not two units
#else
  // TRE on Windows takes UTF-16 units as its characters, as the system's own.
  EXPECT_TRUE(pattern.Matches(u"/x/\U0001F600\u00e9"));
#endif
  OuterPattern escaped;
  const std::u16string byteFF(1, char16_t{0xDCFF});  // a Linux name's byte 0xFF, escaped
  ASSERT_TRUE(OuterPattern::Compile(byteFF, escaped));
  EXPECT_TRUE(escaped.Matches(u"/a" + byteFF + u"b"));
  EXPECT_FALSE(escaped.Matches(u"/ab"));
}

TEST(OuterPattern, MovesKeepTheCompiledPattern) {
  OuterPattern a;
  ASSERT_TRUE(OuterPattern::Compile(u"abc", a));
  OuterPattern b = std::move(a);
  EXPECT_TRUE(b.Matches(u"xABCx"));
  // The move has to empty its source, not leave two compiled objects.
  EXPECT_FALSE(a.IsCompiled());
}

}  // namespace
}  // namespace tnv
