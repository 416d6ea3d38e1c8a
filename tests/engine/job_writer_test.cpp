/*
 * Writes containers as jobs through Utf16Writer into real files and checks the bytes, or reads
 * them back with ReadJob and compares field by field. Fill builds one container with a directory,
 * a link and a file, and the refusal tests spoil one text of it. Without a failure list such a
 * text makes WriteJob refuse the whole job; with a list, a bad entry is left out and recorded. The
 * last tests try JobTextFits, the check of a single text, on its own.
 */
#include "engine/job/job_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/job/job_format.h"
#include "engine/model/file_info_container.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

// Writes through a real file in the binary form and gives the bytes back.
class JobWriterTest : public ::testing::Test {
 protected:
  // Each call gets a file of its own through the m_Files counter. The writer is closed before the
  // file is read, so that text it may still hold is in the bytes. The callback has to check its
  // own result, as only the bytes come back.
  std::string WriteWith(const std::function<void(Utf16Writer&)>& write, Utf16Writer::Form form) {
    const auto path = m_Dir / ("out" + std::to_string(m_Files++));
    Utf16Writer writer;
    EXPECT_EQ(Utf16Writer::Open(U16(path.string()), form, false, writer), 0u);
    write(writer);
    EXPECT_EQ(writer.Close(), 0u);
    return test::ReadBytes(path);
  }

  // Writes the container's job and reads it back into `back`.
  void RoundTrip(FileInfoContainer& c, FileInfoContainer& back) {
    const std::string bytes = WriteWith([&](Utf16Writer& w) { EXPECT_EQ(c.WriteJob(w), 0u); },
                                        Utf16Writer::Form::Binary);
    Utf16Reader reader = Utf16Reader::FromBytes(bytes);
    back.ReadJob(reader);
  }

  test::TempDir m_Dir;
  int m_Files = 0;
};

// The three numbers stand in the order of a job's anchor line: type, item, state. Item 128 is
// written as 80, in hexadecimal.
AnchorPath Anchor(std::u16string source, std::u16string destination, std::uint32_t type, std::uint32_t item,
                  std::uint32_t state) {
  AnchorPath anchor;
  anchor.m_Source = std::move(source);
  anchor.m_Destination = std::move(destination);
  anchor.m_Type = type;
  anchor.m_Item = item;
  anchor.m_State = state;
  return anchor;
}

TEST_F(JobWriterTest, WriteAnchorsWritesTheCountAndReadsBack) {
  FileInfoContainer c;
  c.m_Anchors.Append(Anchor(u"\\\\?\\C:\\src", u"D:\\dst", 0, 0, 0));
  c.m_Anchors.Append(Anchor(u"\\\\?\\E:\\more", u"F:\\copy", 4, 128, 2));
  const std::string bytes = WriteWith([&](Utf16Writer& w) { EXPECT_EQ(c.WriteAnchors(w), 0); },
                                      Utf16Writer::Form::Binary);
  EXPECT_EQ(bytes, test::Utf16LeBytes("2\n\\\\?\\C:\\src\"D:\\dst\"0,0,0\n\\\\?\\E:\\more\"F:\\copy\"4,80,2\n"));

  // The anchor section of a job, followed by the rest of a job.
  FileInfoContainer back;
  // The binary form begins with no byte order mark, so the anchor bytes can be set between an
  // empty entry section and the remaining sections to make a whole job.
  Utf16Reader reader =
      Utf16Reader::FromBytes(test::Utf16LeBytes("0\n") + bytes + test::Utf16LeBytes("0\n0\n0\n80,0\n"));
  back.ReadJob(reader);
  EXPECT_EQ(back.m_Anchors.m_Paths, c.m_Anchors.m_Paths);
}

// The log is written in the text form: CR LF after every line.
TEST_F(JobWriterTest, WriteAnchorsInTheLogsTextForm) {
  FileInfoContainer c;
  c.m_Anchors.Append(Anchor(u"/src", u"/dst", 0, 0, 0));
  const std::string bytes = WriteWith([&](Utf16Writer& w) { c.WriteAnchors(w); }, Utf16Writer::Form::Text);
  EXPECT_EQ(bytes, std::string("\xFF\xFE", 2) + test::Utf16LeBytes("1\r\n/src\"/dst\"0,0,0\r\n"));
}

// One entry for each kind that matters to a job: a directory without a target, a link with one,
// and a plain file. Tests address them as entries 0, 1 and 2, so the order must stay. Times whose
// halves differ and an index with every bit set would show swapped or cut words in a round trip.
void Fill(FileInfoContainer& c) {
  FileInfo* dir = c.NewEntry();
  dir->m_Path.Assign(u"/src/dir");
  dir->m_Attributes = kAttrDirectory;
  dir->m_RootLength = 4;
  dir->m_LastWriteTime = 0x01d9aabbccddeeffull;
  dir->m_CreationTime = 0x0123456789abcdefull;
  dir->m_LastAccessTime = 0xfedcba9876543210ull;
  c.AddEntry(dir);
  FileInfo* link = c.NewEntry();
  // The name holds a letter outside ASCII and a character outside the basic plane, which takes two
  // UTF-16 units.
  link->m_Path.Assign(u"/src/dir/link \u00e4\U0001F600");
  link->m_Attributes = kAttrReparsePoint;
  link->m_RootLength = 4;
  link->m_AnchorIndex = 1;
  link->SetTarget(u"../NUL");
  c.AddEntry(link);
  FileInfo* file = c.NewEntry();
  file->m_Path.Assign(u"/src/dir/file");
  file->m_Attributes = kAttrNormal | kAttrReadOnly;
  file->m_RootLength = 4;
  file->m_AnchorIndex = -1;
  file->m_FileIndex = 0xffffffffffffffffull;
  file->m_FileSize = 1ull << 40;
  file->m_VolumeSerial = 0xdeadbeef;
  file->SetLinkCount(3);
  file->m_LastWriteTime = 5;
  c.AddEntry(file);
  c.m_Anchors.Append(Anchor(u"/src", u"/dst", 0, 0, 0));
  c.m_Anchors.Append(Anchor(u"/net/share", u"/dst2", 4, 128, 2));
  // The second text does not compile; it is still written and read back as text, so the round trip
  // gives two texts and one pattern.
  c.m_OuterPatternText = {u"\\.cache$", u"(unclosed"};
  c.m_VolumeSerial = 0x1234abcd;
  c.m_SerialCache.Add(u"/", 0x11);
  c.m_SerialCache.Add(u"/mnt/usb", 0xffffffff);
  c.m_Options = JobOptions::Decode(0x8410, 0x21);
}

TEST_F(JobWriterTest, ReadJobOfWriteJobGivesBackTheContainer) {
  FileInfoContainer c;
  Fill(c);
  FileInfoContainer back;
  RoundTrip(c, back);
  ASSERT_EQ(back.m_Entries.size(), c.m_Entries.size());
  for (std::size_t i = 0; i < c.m_Entries.size(); ++i) {
    const FileInfo& a = *c.m_Entries[i];
    const FileInfo& b = *back.m_Entries[i];
    SCOPED_TRACE(U8(a.m_Path.View()));
    EXPECT_EQ(b.m_Path.View(), a.m_Path.View());
    EXPECT_EQ(b.m_Attributes, a.m_Attributes);
    EXPECT_EQ(b.m_RootLength, a.m_RootLength);
    EXPECT_EQ(b.m_AnchorIndex, a.m_AnchorIndex);
    EXPECT_EQ(b.m_LastWriteTime, a.m_LastWriteTime);
    EXPECT_EQ(b.m_FileIndex, a.m_FileIndex);
    EXPECT_EQ(b.m_FileSize, a.m_FileSize);
    EXPECT_EQ(b.LinkCount(), a.LinkCount());
    EXPECT_EQ(b.HasTarget(), a.HasTarget());
    EXPECT_EQ(b.Target(), a.Target());
    // The second line of a directory or link holds a target and times in place of the volume
    // serial, so the serial comes back for plain files only.
    if ((a.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == 0) {
      EXPECT_EQ(b.m_VolumeSerial, a.m_VolumeSerial);
    }
  }
  EXPECT_EQ(back.m_Anchors.m_Paths, c.m_Anchors.m_Paths);
  EXPECT_EQ(back.m_OuterPatternText, c.m_OuterPatternText);
  EXPECT_EQ(back.m_OuterPatterns.size(), 1u);
  EXPECT_EQ(back.m_VolumeSerial, c.m_VolumeSerial);
  EXPECT_EQ(back.m_SerialCache.m_SerialByRoot, c.m_SerialCache.m_SerialByRoot);
  EXPECT_EQ(back.m_SerialCache.m_RootBySerial, c.m_SerialCache.m_RootBySerial);
  EXPECT_EQ(back.m_Options.Flags(), c.m_Options.Flags());
  EXPECT_EQ(back.m_Options.Flags2(), c.m_Options.Flags2());
}

TEST_F(JobWriterTest, WritesLowerCaseHexAndNulForNoTarget) {
  FileInfoContainer c;
  FileInfo* dir = c.NewEntry();
  dir->m_Path.Assign(u"/d");
  dir->m_Attributes = 0x10;
  dir->m_AnchorIndex = -1;
  dir->m_CreationTime = 0xABull << 32;
  c.AddEntry(dir);
  const std::string bytes = WriteWith([&](Utf16Writer& w) { EXPECT_EQ(c.WriteJob(w), 0u); }, Utf16Writer::Form::Binary);
  EXPECT_EQ(bytes, test::Utf16LeBytes("1\n/d\"10,0,ffffffff,0,0\nnul\"ab,0,0,0\n0\n0\n0\n0\n80,0\n"));
}

// The job is formatted in a buffer that is handed on whenever it fills: a
// job far larger than it, with texts of every length up to the longest that
// fits, reads back entry for entry.
TEST_F(JobWriterTest, AJobLargerThanTheBufferReadsBack) {
  FileInfoContainer c;
  for (std::size_t i = 0; i < 600; ++i) {
    // The length 1 + (i * 37) % 300 runs from 1 to 300, for example 38 for i = 1 and 1 for i =
    // 300, so records end at ever different places in the buffer. Entry 0 has the longest text
    // allowed, in both path and target.
    const std::size_t length = i == 0 ? kJobTextLimit : 1 + (i * 37) % 300;
    std::u16string path(length, static_cast<char16_t>(u'a' + i % 26));
    path[0] = u'/';
    FileInfo* entry = c.NewEntry();
    entry->m_Path.Assign(path);
    if (i % 3 == 0) {
      entry->m_Attributes = kAttrDirectory;
      entry->SetTarget(std::u16string(i == 0 ? kJobTextLimit : length, u't'));
      entry->m_CreationTime = i << 40;
    } else {
      entry->m_Attributes = kAttrNormal;
      // The shift by i % 64 stays below the width of the number and gives indexes from 64 bits
      // down to a single one, so the count of hex digits written varies.
      entry->m_FileIndex = (i * 0x9E3779B97F4A7C15ull) >> (i % 64);
      entry->m_FileSize = i;
      entry->SetLinkCount(static_cast<std::uint32_t>(i));
    }
    entry->m_LastWriteTime = ~static_cast<std::uint64_t>(i);
    c.AddEntry(entry);
  }
  FileInfoContainer back;
  RoundTrip(c, back);
  ASSERT_EQ(back.m_Entries.size(), c.m_Entries.size());
  for (std::size_t i = 0; i < c.m_Entries.size(); ++i) {
    const FileInfo& a = *c.m_Entries[i];
    const FileInfo& b = *back.m_Entries[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.m_Path.View(), a.m_Path.View());
    EXPECT_EQ(b.m_LastWriteTime, a.m_LastWriteTime);
    EXPECT_EQ(b.m_FileIndex, a.m_FileIndex);
    EXPECT_EQ(b.Target(), a.Target());
    EXPECT_EQ(b.LinkCount(), a.LinkCount());
  }
  EXPECT_EQ(back.m_Options.Flags(), c.m_Options.Flags());
}

struct UnfitCase {
  const char* m_Name;
  std::function<void(FileInfoContainer&)> m_Spoil;
};

// JobWriterTest is a Test already, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class WriteJobRefuses : public JobWriterTest, public ::testing::WithParamInterface<UnfitCase> {};

// A quote ends a text, so a path /a"b would read as /a; a target nul would read as no target; an
// empty path would end the entry section; a path of 8192 units or a root of 260 would be dropped
// by the reader. The rows for patterns, serial roots and anchors show that the checks go beyond
// the entries.
INSTANTIATE_TEST_SUITE_P(
    TextsThatWouldNotReadBack, WriteJobRefuses,
    ::testing::Values(
        UnfitCase{"EmptyPath", [](FileInfoContainer& c) { c.m_Entries[0]->m_Path.Reset(); }},
        UnfitCase{"QuoteInPath", [](FileInfoContainer& c) { c.m_Entries[0]->m_Path.Assign(u"/a\"b"); }},
        UnfitCase{"PathOf8192",
                  [](FileInfoContainer& c) { c.m_Entries[0]->m_Path.Assign(std::u16string(8192, u'a')); }},
        UnfitCase{"PathBeginsWithSpace", [](FileInfoContainer& c) { c.m_Entries[0]->m_Path.Assign(u" /a"); }},
        UnfitCase{"TargetNul", [](FileInfoContainer& c) { c.m_Entries[1]->SetTarget(u"nul"); }},
        UnfitCase{"EmptyPattern", [](FileInfoContainer& c) { c.m_OuterPatternText.push_back(u""); }},
        UnfitCase{"RootOf260", [](FileInfoContainer& c) { c.m_SerialCache.Add(std::u16string(260, u'r'), 1); }},
        UnfitCase{"AnchorWithoutDestination", [](FileInfoContainer& c) { c.m_Anchors[0].m_Destination.clear(); }}),
    [](const ::testing::TestParamInfo<UnfitCase>& param) { return std::string(param.param.m_Name); });

TEST_P(WriteJobRefuses, AndWritesNothing) {
  FileInfoContainer c;
  Fill(c);
  GetParam().m_Spoil(c);
  const std::string bytes = WriteWith([&](Utf16Writer& w) { EXPECT_EQ(c.WriteJob(w), kErrInvalidParameter); },
                                      Utf16Writer::Form::Binary);
  // Patterns, roots and anchors come after the entries in a job, yet a bad one leaves the file
  // empty: the refusal is settled before any entry reaches it.
  EXPECT_TRUE(bytes.empty());
}

// Given a failure list, an entry whose texts a job cannot carry is left out
// with a failure record of its kind, and the rest of the job is written.
struct LeftOutCase {
  const char* m_Name;
  std::size_t m_Entry;  // which entry of Fill is spoiled
  std::function<void(FileInfo&)> m_Spoil;
  std::uint32_t m_Kind;
};

class WriteJobLeavesOut : public JobWriterTest, public ::testing::WithParamInterface<LeftOutCase> {};

INSTANTIATE_TEST_SUITE_P(
    EntriesThatWouldNotReadBack, WriteJobLeavesOut,
    ::testing::Values(
        LeftOutCase{"FileNameWithQuote", 2, [](FileInfo& e) { e.m_Path.Assign(u"/src/dir/say \"hi\""); }, kFailWalkFile},
        LeftOutCase{"DirectoryNameWithQuote", 0, [](FileInfo& e) { e.m_Path.Assign(u"/src/\"dir\""); },
                    kFailWalkDirectory},
        LeftOutCase{"LinkTargetWithQuote", 1, [](FileInfo& e) { e.SetTarget(u"../a\"b"); }, kFailWalkSymlink}),
    [](const ::testing::TestParamInfo<LeftOutCase>& param) { return std::string(param.param.m_Name); });

TEST_P(WriteJobLeavesOut, TheEntryWithAFailureRecordAndWritesTheRest) {
  FileInfoContainer c;
  Fill(c);
  FileInfo& spoiled = *c.m_Entries[GetParam().m_Entry];
  GetParam().m_Spoil(spoiled);
  FailureList leftOut;
  const std::string bytes =
      WriteWith([&](Utf16Writer& w) { EXPECT_EQ(c.WriteJob(w, &leftOut), kErrSuccess); }, Utf16Writer::Form::Binary);
  ASSERT_EQ(leftOut.size(), 1u);
  EXPECT_EQ(leftOut[0].m_Path, spoiled.m_Path.View());
  EXPECT_EQ(leftOut[0].m_Error, kErrInvalidName);
  EXPECT_EQ(leftOut[0].m_Kind, GetParam().m_Kind);

  FileInfoContainer back;
  Utf16Reader reader = Utf16Reader::FromBytes(bytes);
  back.ReadJob(reader);
  // The container keeps the left-out entry; only the job is one shorter, so i walks the originals
  // and b the entries read back.
  ASSERT_EQ(back.m_Entries.size(), c.m_Entries.size() - 1);
  std::size_t b = 0;
  for (std::size_t i = 0; i < c.m_Entries.size(); ++i) {
    if (i == GetParam().m_Entry) continue;
    EXPECT_EQ(back.m_Entries[b++]->m_Path.View(), c.m_Entries[i]->m_Path.View());
  }
  EXPECT_EQ(back.m_Anchors.m_Paths, c.m_Anchors.m_Paths);
  EXPECT_EQ(back.m_Options.Flags(), c.m_Options.Flags());
  EXPECT_EQ(back.m_Options.Flags2(), c.m_Options.Flags2());
}

TEST(JobTextFits, Limits) {
  EXPECT_TRUE(JobTextFits(std::u16string(kJobTextLimit, u'a'), kJobTextLimit, true));
  EXPECT_FALSE(JobTextFits(std::u16string(kJobTextLimit + 1, u'a'), kJobTextLimit, true));
  // The last argument says whether a leading space or tab is a reason to refuse.
  EXPECT_TRUE(JobTextFits(u" dest", kJobTextLimit, false));
  EXPECT_FALSE(JobTextFits(u"\tpath", kJobTextLimit, true));
  // The length is given because the text would otherwise end at the NUL under test.
  EXPECT_FALSE(JobTextFits(std::u16string(u"a\0b", 3), kJobTextLimit, true));
}

// A quote or a NUL is found at every position, whole groups of units and the
// rest alike; units that merely resemble them (a byte of 0x22, a zero byte,
// a top bit) are no reason to refuse.
TEST(JobTextFits, FindsQuoteAndNulAtEveryPosition) {
  for (std::size_t length = 1; length <= 13; ++length) {
    // Starts at 1, so for length 13 the bad unit stands at 1 to 12 and the first unit stays an
    // ordinary letter.
    for (std::size_t at = 1; at < length; ++at) {
      for (const char16_t bad : {u'"', u'\0'}) {
        std::u16string text(length, u'a');
        text[at] = bad;
        EXPECT_FALSE(JobTextFits(text, kJobTextLimit, true)) << length << " " << at;
      }
    }
  }
  // 0x2200 and 0x0122 hold the byte of a quote in one half, 0x0100 has a zero low byte, 0x0021 and
  // 0x0023 are the neighbours of the quote, and 0x8000 has only its top bit set. A check that
  // looked at bytes, or let a carry run into the next unit, could take one of these for a hit.
  const std::u16string lookalikes = {u'/', 0x2200, 0x0122, 0x2222, 0x0100, 0x8000, 0xFFFF, 0x0001, 0x0023, 0x0021, u'x'};
  EXPECT_TRUE(JobTextFits(lookalikes, kJobTextLimit, true));
}

}  // namespace
}  // namespace tnv
