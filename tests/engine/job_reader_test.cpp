/*
 * Runs job texts through FileInfoContainer::ReadJob and checks what lands in the container. A job
 * is read section by section in a fixed order: entries, anchors, outer patterns, the volume
 * serial, serial roots and one option line, with hexadecimal numbers throughout. Read demands a
 * result of 1 even for a job that breaks off early, so the outcome shows only in the fields. A
 * section begins just where the one before it ended, which is why checks on a later section prove
 * that the reader stayed in step.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/model/file_info_container.h"
#include "platform/text.h"
#include "tests/support/case_name.h"

namespace tnv {
namespace {

// Reads `job` (UTF-8 text, turned into UTF-16 units) into `c`.
void Read(FileInfoContainer& c, const std::string& job) {
  Utf16Reader reader(U16(job));
  EXPECT_EQ(c.ReadJob(reader), 1);
}

// A whole job without records: three zero counts, volume serial 1234, no serial roots, then flags
// 80 and 0. Tests that write their own entries and anchors append substr(4), which drops the first
// two counts (four characters) and goes on at the pattern count.
const std::string kEmptyTail = "0\n0\n0\n1234\n0\n80,0\n";

TEST(ReadJob, EmptyJobGivesAnEmptyContainer) {
  FileInfoContainer c;
  Read(c, kEmptyTail);
  EXPECT_TRUE(c.m_Entries.empty());
  EXPECT_TRUE(c.m_Anchors.Empty());
  EXPECT_TRUE(c.m_OuterPatternText.empty());
  EXPECT_EQ(c.m_VolumeSerial, 0x1234u);
  EXPECT_TRUE(c.m_SerialCache.m_SerialByRoot.empty());
  EXPECT_EQ(c.m_Options.Flags(), 0x80u);
  EXPECT_EQ(c.m_Options.Flags2(), 0u);
}

TEST(ReadJob, AttributeWordSelectsTheFormOfTheSecondLine) {
  FileInfoContainer c;
  // Attribute word 410 has the directory and reparse bits, so its second line is a target and two
  // times; 20 has neither, so its second line is index, size, volume serial and link count. A time
  // is two 32-bit words, high first: 1d2,3 becomes 0x1d200000003.
  Read(c,
       "2\n"
       "C:\\src\\link\"410,6,0,1d2,3\n"
       "\\??\\D:\\t\"a,b,c,d\n"
       "C:\\src\\f.txt\"20,6,ffffffff,5,6\n"
       "100000002,3e8,abcd,2\n"
       "1\nC:\\src\"D:\\dst\"0,0,0\n"
       "0\n0\n0\n4,20\n");
  ASSERT_EQ(c.m_Entries.size(), 2u);
  const FileInfo& link = *c.m_Entries[0];
  EXPECT_EQ(link.m_Path.View(), u"C:\\src\\link");
  EXPECT_EQ(link.m_Attributes, 0x410u);
  EXPECT_EQ(link.m_RootLength, 6u);
  EXPECT_EQ(link.m_AnchorIndex, 0);
  EXPECT_EQ(link.m_LastWriteTime, 0x1d200000003ull);
  EXPECT_EQ(link.Target(), u"\\??\\D:\\t");
  EXPECT_EQ(link.m_CreationTime, 0xa0000000bull);
  EXPECT_EQ(link.m_LastAccessTime, 0xc0000000dull);

  const FileInfo& file = *c.m_Entries[1];
  EXPECT_EQ(file.m_Attributes, 0x20u);
  EXPECT_EQ(file.m_AnchorIndex, -1);  // ffffffff
  EXPECT_EQ(file.m_FileIndex, 0x100000002ull);
  EXPECT_EQ(file.m_FileSize, 1000u);
  EXPECT_EQ(file.m_VolumeSerial, 0xabcdu);
  EXPECT_EQ(file.LinkCount(), 2u);
  EXPECT_FALSE(file.HasTarget());

  ASSERT_EQ(c.m_PathIndex.size(), 2u);
  EXPECT_EQ(c.m_PathIndex[1].m_Entry, &file);
  EXPECT_EQ(c.m_PathIndex[1].m_Path, file.m_Path.CStr());
  EXPECT_EQ(c.m_Options.Flags(), 4u);
  EXPECT_EQ(c.m_Options.Flags2(), 0x20u);
}

struct TargetCase {
  const char* m_Text;
  bool m_HasTarget;
};

class ReadJobTarget : public ::testing::TestWithParam<TargetCase> {};

INSTANTIATE_TEST_SUITE_P(NulMeansNone, ReadJobTarget,
                         ::testing::Values(TargetCase{"nul", false}, TargetCase{"NUL", true},
                                           TargetCase{"nul ", true}, TargetCase{"Nul", true},
                                           TargetCase{"nu", true}, TargetCase{"nulx", true}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Text); });

TEST_P(ReadJobTarget, OnlyExactlyLowerCaseNulGivesNoTarget) {
  FileInfoContainer c;
  Read(c, std::string("1\n/d\"10,1,0,0,0\n") + GetParam().m_Text + "\"0,0,0,0\n" + kEmptyTail);
  ASSERT_EQ(c.m_Entries.size(), 1u);
  EXPECT_EQ(c.m_Entries[0]->HasTarget(), GetParam().m_HasTarget);
  if (GetParam().m_HasTarget) {
    EXPECT_EQ(c.m_Entries[0]->Target(), U16(GetParam().m_Text));
  }
}

TEST(ReadJob, ShortEntrySectionReadsWhatIsThereAndLeavesTheRestAtDefaults) {
  FileInfoContainer c;
  // The count promises three entries but the text ends after two, so anchors, serial and options
  // keep their defaults; flags 80 is the default here, not a value read.
  Read(c,
       "3\n"
       "/a\"20,1,0,0,1\n1,2,3,1\n"
       "/b\"20,1,0,0,2\n4,5,6,1\n");
  ASSERT_EQ(c.m_Entries.size(), 2u);
  EXPECT_EQ(c.m_Entries[1]->m_FileIndex, 4u);
  EXPECT_TRUE(c.m_Anchors.Empty());
  EXPECT_EQ(c.m_VolumeSerial, 0u);
  EXPECT_EQ(c.m_Options.Flags(), 0x80u);
  EXPECT_EQ(c.m_Options.Flags2(), 0u);
}

TEST(ReadJob, CrLfReadsLikeLf) {
  const std::string lf =
      "1\n/s/d\"10,2,0,1,2\nnul\"3,4,5,6\n"
      "2\n/s\"/t\"0,80,2\n/u\"/v\"4,0,0\n"
      "1\nab+\"\n"
      "77\n"
      "1\n/\"99\n"
      "1,20\n";
  std::string crlf;
  for (const char ch : lf) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  FileInfoContainer a;
  FileInfoContainer b;
  Read(a, lf);
  Read(b, crlf);
  ASSERT_EQ(b.m_Entries.size(), 1u);
  // Fixed values stand beside the comparisons with the LF container, because two containers that
  // both read nothing would be equal too.
  EXPECT_EQ(b.m_Entries[0]->m_Path.View(), u"/s/d");
  EXPECT_EQ(b.m_Entries[0]->m_LastAccessTime, a.m_Entries[0]->m_LastAccessTime);
  EXPECT_EQ(b.m_Anchors.m_Paths, a.m_Anchors.m_Paths);
  ASSERT_EQ(b.m_Anchors.Size(), 2u);
  EXPECT_EQ(b.m_Anchors[1].m_Type, 4u);
  EXPECT_EQ(b.m_OuterPatternText, a.m_OuterPatternText);
  EXPECT_EQ(b.m_VolumeSerial, 0x77u);
  EXPECT_EQ(b.m_SerialCache.m_SerialByRoot, a.m_SerialCache.m_SerialByRoot);
  EXPECT_EQ(b.m_SerialCache.m_SerialByRoot.at(u"/"), 0x99u);
  EXPECT_EQ(b.m_SerialCache.m_RootBySerial.at(0x99u), u"/");
  EXPECT_EQ(b.m_Options.Flags(), 1u);
  EXPECT_EQ(b.m_Options.Flags2(), 0x20u);
}

TEST(ReadJob, PatternsCompileCaseInsensitivelyAndBadOnesAreDropped) {
  FileInfoContainer c;
  Read(c, "0\n0\n3\n\\\\Server\\\\Data\"\n(unclosed\"\n^/srv/[a-c]+$\"\n0\n0\n80,0\n");
  ASSERT_EQ(c.m_OuterPatternText.size(), 3u);
  EXPECT_EQ(c.m_OuterPatternText[1], u"(unclosed");
  // The unclosed pattern keeps its text but gives no compiled pattern, so compiled index 1 belongs
  // to the third text; the two lists do not run in parallel.
  ASSERT_EQ(c.m_OuterPatterns.size(), 2u);
  // Matching searches inside the text: the pattern finds \SERVER\data in the middle of a long UNC
  // path, whatever the case.
  EXPECT_TRUE(c.m_OuterPatterns[0].Matches(u"\\\\?\\UNC\\SERVER\\data\\x"));
  EXPECT_FALSE(c.m_OuterPatterns[0].Matches(u"\\\\other\\data"));
  EXPECT_TRUE(c.m_OuterPatterns[1].Matches(u"/srv/ABC"));
  EXPECT_FALSE(c.m_OuterPatterns[1].Matches(u"/srv/abd"));
}

TEST(ReadJob, NegativeOrZeroCountsReadNothing) {
  FileInfoContainer c;
  // Counts are signed 32-bit numbers: ffffffff is -1 and 80000000 the lowest value, and both mean
  // no records.
  Read(c, "ffffffff\n80000000\n0\n5\n0\n1,2\n");
  EXPECT_TRUE(c.m_Entries.empty());
  EXPECT_TRUE(c.m_Anchors.Empty());
  // The negative counts read no record, so the next sections go on in step.
  EXPECT_EQ(c.m_VolumeSerial, 5u);
  EXPECT_EQ(c.m_Options.Flags(), 1u);
  EXPECT_EQ(c.m_Options.Flags2(), 2u);
}

TEST(ReadJob, HugeCountWithShortFileReadsWhatIsThere) {
  FileInfoContainer c;
  // The count is 2147483647 with one record behind it: the end of the text ends the section, and
  // EntryCount gives the entries read, not the number announced.
  Read(c, "7fffffff\n/a\"20,1,0,0,1\n1,2,3,1\n");
  EXPECT_EQ(c.m_Entries.size(), 1u);
  EXPECT_EQ(c.EntryCount(), 1u);
  EXPECT_EQ(c.m_Options.Flags(), 0x80u);
}

TEST(ReadJob, AFieldThatDoesNotConvertKeepsItsDefaultAndEndsTheLine) {
  FileInfoContainer c;
  // The root length does not convert: the anchor index and times of that
  // line are not read, and the unread text stops every later conversion.
  Read(c, "1\n/a\"20,zz\n1,2,3,4\n1\n/s\"/d\"0,0,0\n" + kEmptyTail.substr(4));
  ASSERT_EQ(c.m_Entries.size(), 1u);
  EXPECT_EQ(c.m_Entries[0]->m_Attributes, 0x20u);
  EXPECT_EQ(c.m_Entries[0]->m_RootLength, 0u);
  EXPECT_EQ(c.m_Entries[0]->m_FileIndex, 0u);
  EXPECT_EQ(c.m_Entries[0]->m_AnchorIndex, -1);  // the default 0 names no anchor: none was read
  // The text does hold an anchor record, but once zz has failed to convert, the count in front of
  // that section is not read either.
  EXPECT_TRUE(c.m_Anchors.Empty());
  EXPECT_EQ(c.m_Options.Flags(), 0x80u);
}

TEST(ReadJob, AnEmptyPathEndsTheEntrySection) {
  FileInfoContainer c;
  Read(c, "7fffffff\n/a\"20,1,0,0,1\n1,2,3,1\n\"20,1,0,0,1\n1,2,3,1\n" + kEmptyTail);
  EXPECT_EQ(c.m_Entries.size(), 1u);
  EXPECT_EQ(c.EntryCount(), 1u);
  EXPECT_EQ(c.m_Options.Flags(), 0x80u);
}

// A path of 8192 units does not fit: the entry keeps an empty path, and the
// reader stays in step with the lines that follow.
TEST(ReadJob, OverlongPathLeavesTheEntryWithoutPathAndStaysInStep) {
  // One slash and 8191 letters make 8192 units, one too many; the path below has 8191 and still
  // fits.
  const std::string longPath = "/" + std::string(8191, 'p');
  const std::string longestPath = "/" + std::string(8190, 'q');
  FileInfoContainer c;
  Read(c, "3\n" + longPath + "\"410,1,0,0,9\n/target\"1,2,3,4\n" + longestPath + "\"20,1,0,0,1\n1,2,3,1\n" +
              "/b\"10,1,0,0,2\nnul\"0,0,0,0\n" + "1\n/s\"/d\"0,0,0\n0\n0\n0\n7,0\n");
  ASSERT_EQ(c.m_Entries.size(), 3u);
  EXPECT_TRUE(c.m_Entries[0]->m_Path.Empty());
  EXPECT_EQ(c.m_Entries[0]->m_Attributes, 0x410u);
  EXPECT_EQ(c.m_Entries[0]->m_LastWriteTime, 9u);
  EXPECT_EQ(c.m_Entries[0]->Target(), u"/target");
  EXPECT_EQ(c.m_Entries[1]->m_Path.Size(), 8191u);  // the longest text that fits
  EXPECT_EQ(c.m_Entries[2]->m_Path.View(), u"/b");
  ASSERT_EQ(c.m_Anchors.Size(), 1u);
  EXPECT_EQ(c.m_Options.Flags(), 7u);
}

TEST(ReadJob, OverlongSerialRootIsLeftOut) {
  FileInfoContainer c;
  Read(c, "0\n0\n0\n0\n2\n/" + std::string(259, 'r') + "\"5\n/ok\"6\n1,0\n");
  EXPECT_EQ(c.m_SerialCache.m_SerialByRoot.size(), 1u);
  EXPECT_EQ(c.m_SerialCache.m_SerialByRoot.at(u"/ok"), 6u);
  EXPECT_EQ(c.m_Options.Flags(), 1u);
}

TEST(ReadJob, TextIsCutAtAUnitOfValueZero) {
  std::u16string job = u"1\n/d\"10,1,0,0,0\nnul";
  // Appended by itself because a string made from a literal would end at a zero unit inside it.
  job += u'\0';
  job += u"xyz\"0,0,0,0\n0\n0\n0\n0\n80,0\n";
  FileInfoContainer c;
  Utf16Reader reader(job);
  c.ReadJob(reader);
  ASSERT_EQ(c.m_Entries.size(), 1u);
  EXPECT_FALSE(c.m_Entries[0]->HasTarget());  // "nul" and its terminator
}

TEST(ReadJob, AnchorIndexWithoutSuchAnAnchorReadsAsNone) {
  FileInfoContainer c;
  // One anchor exists, so only index 0 is valid: 1 lies past the end and fffffffe is -2. Anchors
  // come after the entries in a job, so an index can be judged only once both sections are read.
  Read(c,
       "3\n/s/a\"20,2,0,0,0\n1,2,3,1\n/s/b\"20,2,1,0,0\n1,2,3,1\n/s/c\"20,2,fffffffe,0,0\n1,2,3,1\n"
       "1\n/s\"/d\"0,0,0\n" + kEmptyTail.substr(4));
  ASSERT_EQ(c.m_Entries.size(), 3u);
  EXPECT_EQ(c.m_Entries[0]->m_AnchorIndex, 0);
  EXPECT_EQ(c.m_Entries[1]->m_AnchorIndex, -1);
  EXPECT_EQ(c.m_Entries[2]->m_AnchorIndex, -1);
}

TEST(ReadJob, RootLengthPastThePathReadsAsThePathsLength) {
  FileInfoContainer c;
  // Both paths have four units. A root length of 4 is still allowed, and ffff is cut down to 4, so
  // the root part stays within the path.
  Read(c, "2\n/s/a\"20,4,0,0,0\n1,2,3,1\n/s/b\"20,ffff,0,0,0\n1,2,3,1\n1\n/s\"/d\"0,0,0\n" +
              kEmptyTail.substr(4));
  ASSERT_EQ(c.m_Entries.size(), 2u);
  EXPECT_EQ(c.m_Entries[0]->m_RootLength, 4u);
  EXPECT_EQ(c.m_Entries[1]->m_RootLength, 4u);
}

TEST(ReadJob, LeavesTheReaderAfterTheOptionLine) {
  FileInfoContainer c;
  Utf16Reader reader(U16(kEmptyTail + "1,2,3,4\n"));
  c.ReadJob(reader);
  std::uint32_t left = 0;
  ASSERT_TRUE(reader.ScanHex32(left));
  EXPECT_EQ(left, 1u);
}

}  // namespace
}  // namespace tnv
