// The --exclude/--include rules: one table of rule sets, paths and what
// rsync decides for them.
#include "engine/model/path_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tnv {
namespace {

// One row: the rules in the order they are added, the path put to them, relative to the root and
// written with '/', and whether it ends up excluded.
struct FilterCase {
  const char* m_Name;
  std::vector<std::u16string> m_Rules;  // "- P" excludes, "+ P" includes
  std::u16string m_Path;
  // The path text has no trailing '/', so the row has to say whether it names a folder; "- build/"
  // gives opposite results for "x/build" by this flag alone.
  bool m_IsFolder;
  bool m_Excluded;
};

// gtest prints a failing row through this operator. It is found by argument-dependent lookup, so
// it has to stay in the namespace of FilterCase.
std::ostream& operator<<(std::ostream& out, const FilterCase& c) { return out << c.m_Name; }

class PathFilterTable : public testing::TestWithParam<FilterCase> {};

TEST_P(PathFilterTable, DecidesAsRsync) {
  const FilterCase& c = GetParam();
  PathFilter filter;
  // False makes a line without a sign an exclude, as the "*.o" row expects; a leading "+ " or "- "
  // sets the kind of its own line.
  for (const std::u16string& rule : c.m_Rules) filter.AddLine(rule, false);
  const FilterVerdict verdict = filter.Decide(c.m_Path, c.m_IsFolder);
  // Only Exclude is told apart: a path kept by a "+" rule and a path that no rule matches both
  // expect false here.
  EXPECT_EQ(verdict == FilterVerdict::Exclude, c.m_Excluded);
}

const FilterCase kCases[] = {
    // A name without '/' matches the final component at any depth.
    {"NameAtTop", {u"- *.txt"}, u"a.txt", false, true},
    {"NameDeep", {u"- *.txt"}, u"x/y/a.txt", false, true},
    {"NameNotInFolderPart", {u"- *.txt"}, u"d.txt/a.log", false, false},
    {"StarStopsAtNothingInName", {u"- a*"}, u"x/abc", false, true},
    {"ExactName", {u"- core"}, u"x/core", false, true},
    {"ExactNameIsWhole", {u"- core"}, u"x/cores", false, false},
    {"CaseIsExact", {u"- *.TXT"}, u"a.txt", false, false},
    // A trailing '/' matches folders only.
    {"FolderOnlyMatchesFolder", {u"- build/"}, u"x/build", true, true},
    {"FolderOnlySparesFile", {u"- build/"}, u"x/build", false, false},
    // A leading '/' anchors at the root.
    {"AnchoredAtRoot", {u"- /a"}, u"a", true, true},
    {"AnchoredNotDeeper", {u"- /a"}, u"x/a", true, false},
    {"AnchoredPath", {u"- /a/b"}, u"a/b", false, true},
    {"AnchoredPathNotDeeper", {u"- /a/b"}, u"x/a/b", false, false},
    // A '/' inside: any trailing part at a component boundary.
    {"InnerSlashTrailingPart", {u"- a/b"}, u"x/a/b", false, true},
    {"InnerSlashWhole", {u"- a/b"}, u"a/b", false, true},
    {"InnerSlashNotMidComponent", {u"- a/b"}, u"xa/b", false, false},
    {"InnerSlashNotLeadingPart", {u"- a/b"}, u"a/b/c", false, false},
    {"StarWithinOneComponent", {u"- a/*"}, u"a/b/c", false, false},
    {"StarInPath", {u"- a/*"}, u"x/a/b", false, true},
    // "**" crosses components and makes the pattern a path pattern.
    {"DoubleStarCrosses", {u"- /a/**"}, u"a/b/c", false, true},
    {"DoubleStarPrefix", {u"- **/c"}, u"a/b/c", false, true},
    {"DoubleStarNeedsSomething", {u"- a/**/c"}, u"a/c", false, false},
    {"DoubleStarMiddle", {u"- a/**/c"}, u"a/x/y/c", false, true},
    {"DoubleStarInName", {u"- x**z"}, u"x/y/z", false, true},
    // '?' and classes.
    {"QuestionOneChar", {u"- ?.c"}, u"d/a.c", false, true},
    {"QuestionNotTwo", {u"- ?.c"}, u"ab.c", false, false},
    {"QuestionNotSeparator", {u"- a?b"}, u"a/b", false, false},
    {"ClassMatches", {u"- [ab].c"}, u"b.c", false, true},
    {"ClassRange", {u"- file[0-9]"}, u"file7", false, true},
    {"ClassRangeMisses", {u"- file[0-9]"}, u"filex", false, false},
    {"ClassNegated", {u"- file[!0-9]"}, u"filex", false, true},
    {"ClassNegatedCaret", {u"- file[^0-9]"}, u"file1", false, false},
    {"ClassOfBracket", {u"- *[[]*"}, u"br[1].txt", false, true},
    {"ClassIsNotLiteral", {u"- br[1].txt"}, u"br[1].txt", false, false},
    {"ClassIsOneChar", {u"- br[1].txt"}, u"br1.txt", false, true},
    {"ClassFirstCloseIsLiteral", {u"- []]"}, u"]", false, true},
    {"UnclosedClassMatchesNothing", {u"- a[b"}, u"a[b", false, false},
    {"EscapedWildcard", {u"- a\\*"}, u"a*", false, true},
    {"EscapedWildcardIsLiteral", {u"- a\\*"}, u"ab", false, false},
    // Dot files are names like any other.
    {"StarMatchesDotFile", {u"- *"}, u".hidden", false, true},
    {"DotPattern", {u"- .*"}, u"x/.git", true, true},
    // The first rule that matches decides.
    {"IncludeBeforeExclude", {u"+ *.txt", u"- *"}, u"a.txt", false, false},
    {"ExcludeBeforeInclude", {u"- *", u"+ *.txt"}, u"a.txt", false, true},
    {"NoRuleKeeps", {u"- *.o"}, u"a.c", false, false},
    {"LaterRuleDecidesWhenFirstMisses", {u"+ *.c", u"- a*"}, u"a.h", false, true},
    // Lines of a pattern file.
    {"CommentLine", {u"# *", u"; *", u""}, u"a", false, false},
    {"PlainLineIsOfTheFileKind", {u"*.o"}, u"x.o", false, true},
    {"WindowsLineEnd", {u"*.o\r"}, u"x.o", false, true},
};

// Row names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, PathFilterTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FilterCase>& row) { return row.param.m_Name; });

TEST(PathFilter, WalkSeparatorSplitsComponents) {
  PathFilter filter;
  // The pattern is written with '/' whatever separator the walk uses. Split at '\', the path has
  // the components x, a and b, and the last two match; split at '/', it is one single name.
  filter.Add(u"a/b", false);
  EXPECT_EQ(filter.Decide(u"x\\a\\b", false, u'\\'), FilterVerdict::Exclude);
  // With '/' as the separator a backslash is part of a name.
  EXPECT_EQ(filter.Decide(u"x\\a\\b", false, u'/'), FilterVerdict::Keep);
}

// With true, the unsigned "keep.o" becomes an include and, being first, wins over "*.o", which
// would exclude it as well. The second line keeps its own "-" despite the flag, so "d/other.o" is
// excluded.
TEST(PathFilter, IncludeFileTakesPlainLinesAsIncludes) {
  PathFilter filter;
  filter.AddLine(u"keep.o", true);
  filter.AddLine(u"- *.o", true);
  EXPECT_EQ(filter.Decide(u"d/keep.o", false), FilterVerdict::Keep);
  EXPECT_EQ(filter.Decide(u"d/other.o", false), FilterVerdict::Exclude);
}

}  // namespace
}  // namespace tnv
