// The command line of tnv's tree commands: what each command takes, and a
// message naming the fault for what it does not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/model/file_info_container.h"
#include "settings/tnv_settings.h"
#include "tools/tnv/tree_flags.h"
#include "tools/tnv/tree_options.h"

namespace tnv::tool {
namespace {

// One command line and its expected outcome. The operands and options are given without "tnv" and
// the command's name, since the command is passed to the parser separately.
struct UsageCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // characters GoogleTest accepts there, such as letters and digits.
  const char* m_Name;
  TreeCommand m_Command;
  std::vector<std::string> m_Args;
  const char* m_Error;  // nullptr: accepted
};

class TreeOptionsUsageTest : public testing::TestWithParam<UsageCase> {};

// A refused line has to give exactly the expected message, so a change of wording in the parser
// needs the same change in the table.
TEST_P(TreeOptionsUsageTest, AcceptsOrNamesTheFault) {
  const UsageCase& c = GetParam();
  TreeOptions options;
  std::string error;
  const bool ok = ParseTreeOptions(c.m_Command, c.m_Args, options, error);
  if (c.m_Error == nullptr) {
    EXPECT_TRUE(ok) << error;
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.m_Error);
  }
}

// Values are given both as a separate word and after "=", since the parser takes either form. The
// numbers sit at the edges of their ranges: --keep refuses 0, and --threads refuses 0 and 65
// around its range of 1 to 64. "2x" shows that the whole value has to be a number, not just its
// beginning. After "--" the words "--json" and "-T" are operands, a SOURCE and a DEST, so that
// line is complete. "--log -" is accepted alone and refused only beside another option that writes
// to standard output.
const UsageCase kUsageCases[] = {
    {"CopyManySources", TreeCommand::Copy, {"a", "b", "c", "dst"}, nullptr},
    {"CopyNothing", TreeCommand::Copy, {}, "no SOURCE and DEST given"},
    {"CopyNoDest", TreeCommand::Copy, {"a"}, "no DEST given"},
    {"MirrorTwoSources", TreeCommand::Mirror, {"a", "b", "dst"}, "tnv mirror takes one SOURCE and one DEST"},
    {"BackupTwoSources", TreeCommand::Backup, {"a", "b", "v"}, "tnv backup takes one SOURCE and one VAULT"},
    {"TWithTwoSources", TreeCommand::Copy, {"-T", "a", "b", "dst"}, "-T takes exactly one SOURCE"},
    {"TNotForMirror", TreeCommand::Mirror, {"-T", "a", "dst"}, "unknown option -T for tnv mirror"},
    {"DryRunForCopy", TreeCommand::Copy, {"--dry-run", "a", "dst"}, nullptr},
    {"DryRunForMove", TreeCommand::Move, {"--dry-run", "a", "dst"}, nullptr},
    {"ItemizeShort", TreeCommand::Mirror, {"-v", "a", "dst"}, nullptr},
    {"ItemizeWithValue", TreeCommand::Copy, {"--itemize=yes", "a", "d"}, "option --itemize takes no value"},
    {"KeepOnlyForBackup", TreeCommand::Mirror, {"--keep", "2", "a", "d"}, "unknown option --keep for tnv mirror"},
    {"KeepZero", TreeCommand::Backup, {"--keep=0", "a", "v"}, "--keep takes a number of at least 1, not '0'"},
    {"KeepText", TreeCommand::Backup, {"--keep", "2x", "a", "v"}, "--keep takes a number of at least 1, not '2x'"},
    {"OuterUnknown", TreeCommand::Copy, {"--outer=keep", "a", "d"}, "--outer takes crop, splice or unroll, not 'keep'"},
    {"OuterMissingValue", TreeCommand::Copy, {"a", "d", "--outer"}, "option --outer needs a value"},
    {"FlagWithValue", TreeCommand::Copy, {"--json=yes", "a", "d"}, "option --json takes no value"},
    {"EmptyPath", TreeCommand::Copy, {"", "d"}, "an empty path was given"},
    {"DashDashEndsOptions", TreeCommand::Copy, {"--", "--json", "-T"}, nullptr},
    {"SymbolicOnlyForClone", TreeCommand::Copy, {"--symbolic", "a", "d"}, "unknown option --symbolic for tnv copy"},
    {"ThreadsForCopy", TreeCommand::Copy, {"--threads", "3", "a", "d"}, nullptr},
    {"ThreadsForMove", TreeCommand::Move, {"--threads=1", "a", "d"}, nullptr},
    {"ThreadsZero", TreeCommand::Copy, {"--threads=0", "a", "d"}, "--threads takes a number from 1 to 64, not '0'"},
    {"ThreadsTooMany", TreeCommand::Copy, {"--threads=65", "a", "d"}, "--threads takes a number from 1 to 64, not '65'"},
    {"ThreadsNotForClone", TreeCommand::Clone, {"--threads=2", "a", "d"}, "unknown option --threads for tnv clone"},
    {"LogToStandardOutput", TreeCommand::Copy, {"--log", "-", "a", "d"}, nullptr},
    {"LogToStandardOutputWithJson", TreeCommand::Copy, {"--log", "-", "--json", "a", "d"},
     "--log - and --json both write to standard output"},
    {"LogToStandardOutputWithPlan", TreeCommand::Mirror, {"--log=-", "--dry-run", "a", "d"},
     "--log - and --dry-run both write to standard output"},
    {"LogFormatUnknown", TreeCommand::Copy, {"--log-format=latin1", "a", "d"},
     "--log-format takes utf8 or utf16, not 'latin1'"},
};

// Names each test after its case instead of its index, as in
// Cases/TreeOptionsUsageTest.AcceptsOrNamesTheFault/KeepZero, so a failure or a filter points at a
// row even after rows are added.
INSTANTIATE_TEST_SUITE_P(Cases, TreeOptionsUsageTest, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase>& c) { return std::string(c.param.m_Name); });

// Backup is the command used because --keep is refused for others, such as mirror.
TEST(TreeOptionsTest, EveryOptionLandsInItsField) {
  TreeOptions o;
  std::string error;
  ASSERT_TRUE(ParseTreeOptions(TreeCommand::Backup,
                               {"--outer", "splice", "--splice-pattern", "x.*y", "--splice-pattern=z",
                                "--absolute-links", "--backup-mode", "--no-xattrs", "--log", "l.log", "--json",
                                "--quiet", "--dry-run", "--argument-file=args", "--keep", "4", "--itemize",
                                "src", "vault"},
                               o, error))
      << error;
  EXPECT_EQ(o.m_Outer, OuterLinks::Splice);
  // A repeated --splice-pattern adds to the list in the order given; it does not replace the
  // earlier one.
  EXPECT_EQ(o.m_SplicePatterns, (std::vector<std::string>{"x.*y", "z"}));
  // The field is an optional, so this comparison fails both when it holds false and when it was
  // never set.
  EXPECT_EQ(o.m_AbsoluteLinks, true);
  EXPECT_EQ(o.m_BackupMode, true);
  EXPECT_TRUE(o.m_NoXattrs && o.m_Json && o.m_Quiet && o.m_DryRun && o.m_Itemize);
  EXPECT_EQ(o.m_LogFile, "l.log");
  EXPECT_EQ(o.m_ArgumentFile, "args");
  EXPECT_EQ(o.m_Keep, 4u);
  // The last operand is the destination and those before it are the sources.
  EXPECT_EQ(o.m_Sources, (std::vector<std::string>{"src"}));
  EXPECT_EQ(o.m_Destination, "vault");
}

TEST(TreeOptionsTest, UnsetOptionsLeaveTheSettingsInCharge) {
  TreeOptions o;
  std::string error;
  ASSERT_TRUE(ParseTreeOptions(TreeCommand::Copy, {"a", "d"}, o, error)) << error;
  // An empty optional means that the user said nothing, which differs from an explicit no; only
  // with that difference can the settings decide.
  EXPECT_FALSE(o.m_Outer.has_value());
  EXPECT_FALSE(o.m_AbsoluteLinks.has_value());
  EXPECT_FALSE(o.m_BackupMode.has_value());
  // The last of two contradicting options wins.
  ASSERT_TRUE(ParseTreeOptions(TreeCommand::Copy, {"--absolute-links", "--relative-links", "a", "d"}, o, error));
  // An optional equals false only when it holds false, so this also shows that --relative-links
  // sets the field and does not merely clear it back to unset.
  EXPECT_EQ(o.m_AbsoluteLinks, false);
}

TEST(TreeOptionsTest, HelpNeedsNoOperands) {
  for (TreeCommand c : {TreeCommand::Copy, TreeCommand::Clone, TreeCommand::Mirror, TreeCommand::Backup,
                        TreeCommand::Move}) {
    TreeOptions o;
    std::string error;
    // The same line without --help would be refused for having no SOURCE and DEST.
    ASSERT_TRUE(ParseTreeOptions(c, {"--help"}, o, error)) << TreeCommandName(c);
    EXPECT_TRUE(o.m_Help);
    EXPECT_NE(std::string(TreeCommandUsage(c)).find(std::string("usage: tnv ") + TreeCommandName(c)),
              std::string::npos);
  }
}

// Outer links: an option wins over the settings; with neither, they are
// spliced, so that every link of the source arrives.
struct OuterCase {
  const char* m_Name;
  std::optional<OuterLinks> m_Option;
  // The settings' flags as ComputeJobOptions receives them; 0 stands for settings that choose
  // nothing about outer links.
  std::uint32_t m_GFlags;
  std::uint32_t m_Expected;  // kFlagSplice, kFlagUnroll or 0 (crop)
};

class OuterLinksTest : public testing::TestWithParam<OuterCase> {};

// Sets the field directly and skips the parser, so a failure here lies in how the option and the
// settings are combined.
TEST_P(OuterLinksTest, OptionThenSettingsThenSplice) {
  TreeOptions o;
  o.m_Outer = GetParam().m_Option;
  // The mask drops the job's other flags, so they cannot disturb the comparison. Crop has no flag
  // of its own in the result and shows as neither bit set.
  EXPECT_EQ(ComputeJobOptions(o, GetParam().m_GFlags).Flags() & (kFlagSplice | kFlagUnroll), GetParam().m_Expected);
}

// Settings of 0 give splice while GF_OUTER_CROP gives 0, so a chosen crop has to stay distinct
// from no choice at all. In the last two rows the option and the settings disagree: crop over
// GF_OUTER_SPLICE has to clear the splice bit, and unroll over GF_OUTER_CROP has to set its own.
const OuterCase kOuterCases[] = {
    {"NeitherSplices", std::nullopt, 0, kFlagSplice},
    {"SettingCrop", std::nullopt, GF_OUTER_CROP, 0},
    {"SettingUnroll", std::nullopt, GF_OUTER_UNROLL, kFlagUnroll},
    {"SettingSplice", std::nullopt, GF_OUTER_SPLICE, kFlagSplice},
    {"OptionCropOverSplice", OuterLinks::Crop, GF_OUTER_SPLICE, 0},
    {"OptionUnrollOverCrop", OuterLinks::Unroll, GF_OUTER_CROP, kFlagUnroll},
};

INSTANTIATE_TEST_SUITE_P(Cases, OuterLinksTest, testing::ValuesIn(kOuterCases),
                         [](const testing::TestParamInfo<OuterCase>& c) { return std::string(c.param.m_Name); });

}  // namespace
}  // namespace tnv::tool
