/*
 * Checks how JobOptions turns the two 32-bit option words of a job into named fields and back.
 * Tables drive the single-bit options and the two bits that together select the handling of outer
 * links; separate tests cover the log threshold, the defaults and fields set by hand. The rule
 * behind them all is that Decode followed by Flags and Flags2 gives back the same words, including
 * bits that have no field.
 */
#include "engine/model/job_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>


namespace tnv {
namespace {

// One option bit and the field it must set, alone.
struct BitCase {
  const char* m_Name;
  std::uint32_t m_Flags;
  std::uint32_t m_Flags2;
  // A pointer to member, so one test body can read whichever field the row names.
  bool JobOptions::*m_Field;
};

constexpr BitCase kBitCases[] = {
    {"RelativeSymlinks", 0x2, 0, &JobOptions::m_RelativeSymlinks},
    {"SymlinkToSource", 0x8, 0, &JobOptions::m_SymlinkToSource},
    {"SkipFiles", 0x800, 0, &JobOptions::m_SkipFiles},
    {"FindFirstFileWalk", 0x1000, 0, &JobOptions::m_FindFirstFileWalk},
    {"JsonLog", 0x2000, 0, &JobOptions::m_JsonLog},
    {"KeepRelativeness", 0x4000, 0, &JobOptions::m_KeepRelativeness},
    {"BackupMode", 0x8000, 0, &JobOptions::m_BackupMode},
    {"LinkFiles", 0, 0x1, &JobOptions::m_LinkFiles},
    {"MergeDuplicates", 0, 0x2, &JobOptions::m_MergeDuplicates},
    {"NoStreams", 0, 0x4, &JobOptions::m_NoStreams},
    {"NoEa", 0, 0x8, &JobOptions::m_NoEa},
    {"WriteLog", 0, 0x20, &JobOptions::m_WriteLog},
    {"Relink", 0, 0x40, &JobOptions::m_Relink},
    {"UnprivilegedSymlinks", 0, 0x80, &JobOptions::m_UnprivilegedSymlinks},
    {"Plan", 0, 0x100000, &JobOptions::m_Plan},
};

// The list that the "no other field" check walks. A new bool option belongs both here and in
// kBitCases; if it is missing here, a bit that sets it by mistake goes unnoticed.
bool JobOptions::* const kAllFields[] = {
    &JobOptions::m_RelativeSymlinks, &JobOptions::m_SymlinkToSource, &JobOptions::m_SkipFiles,
    &JobOptions::m_FindFirstFileWalk, &JobOptions::m_JsonLog,         &JobOptions::m_KeepRelativeness,
    &JobOptions::m_BackupMode,       &JobOptions::m_LinkFiles,       &JobOptions::m_MergeDuplicates,
    &JobOptions::m_NoStreams,        &JobOptions::m_NoEa,            &JobOptions::m_WriteLog,
    &JobOptions::m_Relink,           &JobOptions::m_UnprivilegedSymlinks, &JobOptions::m_Plan,
};

class JobOptionBitTest : public testing::TestWithParam<BitCase> {};

TEST_P(JobOptionBitTest, SetsItsFieldAndNoOther) {
  const BitCase& c = GetParam();
  // 0x80 is the default first word. It is added to each row to show that it sets none of the
  // listed fields and is still written back.
  const JobOptions o = JobOptions::Decode(0x80 | c.m_Flags, c.m_Flags2);
  // Compares member pointers, so true is expected for the row's own field and false for the other
  // fourteen.
  for (bool JobOptions::*field : kAllFields) EXPECT_EQ(o.*field, field == c.m_Field);
  EXPECT_EQ(o.m_OuterLinks, OuterLinkHandling::Crop);
  EXPECT_EQ(o.m_LogThreshold, 0u);
  EXPECT_EQ(o.Flags(), 0x80 | c.m_Flags);
  EXPECT_EQ(o.Flags2(), c.m_Flags2);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobOptionBitTest, testing::ValuesIn(kBitCases),
                         [](const auto& row) { return std::string(row.param.m_Name); });

struct OuterCase {
  const char* m_Name;
  std::uint32_t m_Flags;
  OuterLinkHandling m_Expected;
  bool m_Unrolls;
  bool m_Splices;
};

// The two bits are independent: 0x300 both unrolls and splices, and must not collapse into either
// single mode.
constexpr OuterCase kOuterCases[] = {
    {"Neither", 0, OuterLinkHandling::Crop, false, false},
    {"Splice", 0x200, OuterLinkHandling::Splice, false, true},
    {"Unroll", 0x100, OuterLinkHandling::Unroll, true, false},
    {"Both", 0x300, OuterLinkHandling::UnrollSpliceRest, true, true},
};

class OuterLinkHandlingTest : public testing::TestWithParam<OuterCase> {};

TEST_P(OuterLinkHandlingTest, BothBitsAreKeptApart) {
  const OuterCase& c = GetParam();
  const JobOptions o = JobOptions::Decode(c.m_Flags, 0);
  EXPECT_EQ(o.m_OuterLinks, c.m_Expected);
  EXPECT_EQ(o.UnrollsOuterLinks(), c.m_Unrolls);
  EXPECT_EQ(o.SplicesOuterLinks(), c.m_Splices);
  // The words here lack 0x80 and must come back without it, so decoding may not slip the default
  // bit in.
  EXPECT_EQ(o.Flags(), c.m_Flags);
}

INSTANTIATE_TEST_SUITE_P(Cases, OuterLinkHandlingTest, testing::ValuesIn(kOuterCases),
                         [](const auto& row) { return std::string(row.param.m_Name); });

// The threshold keeps its bits in place and is not shifted down: 0x490 gives 0x410, with the
// unrelated 0x80 masked out.
TEST(JobOptionsTest, TheLogThresholdIsTheValueOfItsTwoBits) {
  EXPECT_EQ(JobOptions::Decode(0x10, 0).m_LogThreshold, 0x10u);
  EXPECT_EQ(JobOptions::Decode(0x400, 0).m_LogThreshold, 0x400u);
  EXPECT_EQ(JobOptions::Decode(0x410 | 0x80, 0).m_LogThreshold, 0x410u);
}

// A fresh struct carries 0x80, unlike one decoded from zero words, which encodes to 0 again.
TEST(JobOptionsTest, ADefaultStructIsTheDefaultJob) {
  const JobOptions o;
  EXPECT_EQ(o.Flags(), 0x80u);
  EXPECT_EQ(o.Flags2(), 0u);
}

// Every single bit of either word, named or not, and a few whole words, come
// back as they were read: a job read and written again is the same job.
TEST(JobOptionsTest, EveryWordComesBackBitForBit) {
  for (int bit = 0; bit < 32; ++bit) {
    const std::uint32_t word = std::uint32_t{1} << bit;
    EXPECT_EQ(JobOptions::Decode(word, 0).Flags(), word) << bit;
    EXPECT_EQ(JobOptions::Decode(0, word).Flags2(), word) << bit;
  }
  for (const std::uint32_t word : {0u, 0xFFFFFFFFu, 0x8410u, 0xA5A5A5A5u, 0x5A5A5A5Au, 0x1234FEDCu}) {
    // The second word is the complement of the first, so a bit that leaks from one word into the
    // other shows up. For 0x8410 it is 0xFFFF7BEF.
    const JobOptions o = JobOptions::Decode(word, ~word);
    EXPECT_EQ(o.Flags(), word);
    EXPECT_EQ(o.Flags2(), ~word);
  }
}

TEST(JobOptionsTest, FieldsSetByHandEncodeToTheirBits) {
  JobOptions o;
  o.m_BackupMode = true;
  o.m_OuterLinks = OuterLinkHandling::UnrollSpliceRest;
  o.m_WriteLog = true;
  o.m_Plan = true;
  // The expected words add up to 0x8380 and 0x100020; the 0x80 comes from the default struct, as
  // no line above sets it.
  EXPECT_EQ(o.Flags(), 0x80u | 0x8000u | 0x100u | 0x200u);
  EXPECT_EQ(o.Flags2(), 0x20u | 0x100000u);
  EXPECT_TRUE(o.WalkRequested());
}

}  // namespace
}  // namespace tnv
