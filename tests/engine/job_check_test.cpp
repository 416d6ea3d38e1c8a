/*
 * Runs CheckJob over job texts and expects a verdict, a verbatim copy of the accepted text and a
 * summary of the anchors and entry count. Sound jobs must pass and give ReadJob the same entries
 * and anchors as the original text, while damaged or shortened ones must fail. A job produced by
 * WriteJob goes through the same check, which ties the writer's format to the checker's. The last
 * tests cover IsFullPath, which decides under a given path style whether a path names its own
 * root.
 */
#include "engine/job/job_check.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/model/file_info_container.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

// A job as WriteJob writes it: a directory, a file and a link below one
// anchor, a pattern, a serial table.
const std::u16string kSoundJob =
    u"3\n"
    u"/srv/a\"10,6,0,1d9e1c4,a1b2c3d4\n"
    u"nul\"1d9e1c4,a1b2c3d4,1d9e1c4,a1b2c3d4\n"
    u"/srv/a/f.txt\"20,6,0,1d9e1c4,a1b2c3d4\n"
    u"1a2b,5,1234abcd,1\n"
    u"/srv/a/l\"420,6,ffffffff,1d9e1c4,a1b2c3d4\n"
    u"f.txt\"0,0,0,0\n"
    u"1\n"
    u"/srv/a\"/srv/b\"0,0,0\n"
    u"1\n"
    u"^/ext\"\n"
    u"1234abcd\n"
    u"1\n"
    u"/\"1234abcd\n"
    u"0,20\n";

// A job that names its anchor only.
const std::u16string kWalkJob = u"0\n1\n/srv/a\"/srv/b\"0,0,0\n0\n0\n0\n8000,0\n";

// Everything one run of CheckJob leaves behind, gathered so that a test can compare the verdict,
// the copy and the unread remainder together.
struct CheckOutcome {
  bool m_Sound = false;
  std::u16string m_Kept;
  std::u16string m_Rest;  // what was left unread
  CheckedJob m_Job;
};

// Runs CheckJob over the text in memory. The style defaults to Posix because the sample jobs use
// slash paths, whatever platform the tests run on.
CheckOutcome Check(const std::u16string& text, PathStyle style = PathStyle::Posix) {
  Utf16Reader reader(text);
  CheckOutcome outcome;
  CheckedInput in(reader, outcome.m_Kept);
  outcome.m_Sound = CheckJob(in, outcome.m_Job, style);
  // Drains the same reader after the check, so m_Rest begins exactly where CheckJob stopped.
  for (int unit = reader.Get(); unit != Utf16Reader::kEnd; unit = reader.Get())
    outcome.m_Rest.push_back(static_cast<char16_t>(unit));
  return outcome;
}

// Replaces the first `from` in `text`.
std::u16string With(std::u16string text, std::u16string_view from, std::u16string_view to) {
  // Only the first match changes, so a pattern must be long enough to hit the intended record. In
  // kSoundJob "20,6,0," first occurs in the file's line, and the link's "420,6,ffffffff" is left
  // alone. A pattern that is absent is reported as a failure, because the case would otherwise run
  // on an unchanged job.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::u16string::npos);
  if (at != std::u16string::npos) text.replace(at, from.size(), to);
  return text;
}

// The extra line stands for whatever follows a job in the same stream. The check has to stop right
// after the option words and leave that line for the next reader, and it must not appear in the
// kept text either.
TEST(CheckJob, ASoundJobPassesAndKeepsExactlyItsText) {
  for (const std::u16string& job : {kSoundJob, kWalkJob}) {
    const CheckOutcome outcome = Check(job + u"ffffffff,0,0,0\n");
    EXPECT_TRUE(outcome.m_Sound);
    EXPECT_EQ(outcome.m_Kept, job);
    EXPECT_EQ(outcome.m_Rest, u"ffffffff,0,0,0\n") << "nothing after the job is taken";
  }
  const CheckOutcome outcome = Check(kSoundJob);
  ASSERT_EQ(outcome.m_Job.m_Anchors.size(), 1u);
  EXPECT_EQ(outcome.m_Job.m_Anchors[0].m_Source, u"/srv/a");
  EXPECT_EQ(outcome.m_Job.m_Anchors[0].m_Destination, u"/srv/b");
  EXPECT_EQ(outcome.m_Job.m_Entries, 3u);
}

// The kept text is what can be handed on to ReadJob, so it has to produce the same paths and
// anchors as the text it was copied from.
TEST(CheckJob, ReadJobReadsTheKeptTextAsItReadsTheOriginal) {
  const CheckOutcome outcome = Check(kSoundJob);
  ASSERT_TRUE(outcome.m_Sound);
  FileInfoContainer fromKept, fromText;
  Utf16Reader kept(outcome.m_Kept), text(kSoundJob);
  (void)fromKept.ReadJob(kept);
  (void)fromText.ReadJob(text);
  ASSERT_EQ(fromKept.m_Entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(fromKept.m_Entries[i]->m_Path.View(), fromText.m_Entries[i]->m_Path.View());
  EXPECT_EQ(fromKept.m_Anchors.m_Paths, fromText.m_Anchors.m_Paths);
  EXPECT_EQ(fromKept.m_Flags2, 0x20u);
}

// The cuts run from the empty text to the job without its final line end. Even that last one must
// fail, so a sender that stops early cannot pass off a shorter job as a whole one.
TEST(CheckJob, EveryCutOfASoundJobFails) {
  for (const std::u16string& job : {kSoundJob, kWalkJob}) {
    for (std::size_t cut = 0; cut < job.size(); ++cut)
      EXPECT_FALSE(Check(job.substr(0, cut)).m_Sound) << "cut after " << cut << " units";
  }
}

struct SoundCase {
  const char* m_Name;
  std::u16string m_Job;
};

class SoundJobTest : public testing::TestWithParam<SoundCase> {};

// The copy is compared unit by unit with the input, so carriage returns and upper-case digits must
// come through as they were and not be normalised.
TEST_P(SoundJobTest, Passes) {
  const CheckOutcome outcome = Check(GetParam().m_Job);
  EXPECT_TRUE(outcome.m_Sound);
  EXPECT_EQ(outcome.m_Kept, GetParam().m_Job);
}

// Puts a carriage return before each line feed. After the insertion the line feed sits at at + 1,
// so the search goes on from at + 2; starting any earlier would find the same one forever. In
// "3\n" the match is at 1 and the next search starts at 3.
std::u16string CrLf(std::u16string text) {
  for (std::size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', at + 2))
    text.insert(at, 1, u'\r');
  return text;
}

// Two cases sit right on a limit: a text of 8191 units and a number of sixteen hex digits, the
// most that fits in 64 bits. In the job without entries or anchors the lines are the three counts
// of entries, anchors and patterns, a serial, the count of the serial table and the two option
// words.
INSTANTIATE_TEST_SUITE_P(
    Jobs, SoundJobTest,
    testing::Values(SoundCase{"CrLf", CrLf(kSoundJob)},
                    SoundCase{"UpperCaseDigits", With(kSoundJob, u"1a2b,5,1234abcd", u"1A2B,5,1234ABCD")},
                    // A Linux name may hold a line end: the text runs to its quote.
                    SoundCase{"LineEndInsideAName", With(kSoundJob, u"/srv/a/f.txt\"", u"/srv/a/f\n.txt\"")},
                    SoundCase{"NoEntriesNoAnchors", u"0\n0\n0\n0\n0\n0,0\n"},
                    SoundCase{"LongestText", With(kSoundJob, u"^/ext", std::u16string(8191, u'x'))},
                    SoundCase{"SixteenDigitNumbers", With(kSoundJob, u"1a2b,5,", u"ffffffffffffffff,5,")}),
    [](const testing::TestParamInfo<SoundCase>& p) { return std::string(p.param.m_Name); });

struct DamageCase {
  const char* m_Name;
  std::u16string m_Job;
};

class DamagedJobTest : public testing::TestWithParam<DamageCase> {};

// Asserts the verdict alone; what a failed check leaves in the copy or the summary is not pinned
// down.
TEST_P(DamagedJobTest, Fails) { EXPECT_FALSE(Check(GetParam().m_Job).m_Sound); }

// Each case spoils one thing in a job that passes otherwise, so a failure points at one rule. Some
// go one step over a limit: 8192 units of text, nine digits where 32 bits hold eight, seventeen
// where 64 bits hold sixteen. An anchor index of 1 fails because the single anchor has index 0,
// and a root length of 7 because "/srv/a" has 6 units. The path with a NUL gives its length of 13,
// since the literal would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Jobs, DamagedJobTest,
    testing::Values(
        DamageCase{"MoreEntriesCountedThanGiven", With(kSoundJob, u"3\n", u"4\n")},
        DamageCase{"FewerEntriesCountedThanGiven", With(kSoundJob, u"3\n", u"2\n")},
        DamageCase{"MoreAnchorsCounted", With(kWalkJob, u"\n1\n", u"\n2\n")},
        DamageCase{"NegativeCount", With(kWalkJob, u"\n1\n", u"\nffffffff\n")},
        DamageCase{"CountWithSign", With(kWalkJob, u"\n1\n", u"\n+1\n")},
        DamageCase{"SpaceBeforeANumber", With(kWalkJob, u"8000,0", u" 8000,0")},
        DamageCase{"NineDigitNumber", With(kWalkJob, u"8000,0", u"100000000,0")},
        DamageCase{"SeventeenDigitNumber", With(kSoundJob, u"1a2b,5,", u"10000000000000000,5,")},
        DamageCase{"MissingField", With(kSoundJob, u"1a2b,5,1234abcd,1\n", u"1a2b,5,1234abcd\n")},
        DamageCase{"ExtraField", With(kSoundJob, u"1a2b,5,1234abcd,1\n", u"1a2b,5,1234abcd,1,0\n")},
        DamageCase{"NotHex", With(kSoundJob, u"1a2b,5,", u"1g2b,5,")},
        DamageCase{"MissingQuote", With(kSoundJob, u"f.txt\"0,0,0,0", u"f.txt0,0,0,0")},
        DamageCase{"EmptyPath", With(kSoundJob, u"/srv/a/f.txt\"", u"\"")},
        DamageCase{"PathBeginsWithSpace", With(kSoundJob, u"/srv/a/f.txt\"", u" /srv/a/f.txt\"")},
        DamageCase{"TextTooLong", With(kSoundJob, u"^/ext", std::u16string(8192, u'x'))},
        DamageCase{"SerialRootTooLong", With(kSoundJob, u"/\"1234abcd", std::u16string(260, u'r') + u"\"1234abcd")},
        DamageCase{"NulInAPath", With(kSoundJob, u"/srv/a/f.txt", std::u16string(u"/srv/a/f\0.txt", 13))},
        DamageCase{"BlankLineBetween", With(kSoundJob, u"1\n/srv/a\"/srv/b", u"1\n\n/srv/a\"/srv/b")},
        DamageCase{"LoneCr", With(kWalkJob, u"8000,0\n", u"8000,0\r")},
        DamageCase{"LastLineWithoutEnd", With(kWalkJob, u"8000,0\n", u"8000,0")},
        DamageCase{"RelativeSource", With(kWalkJob, u"/srv/a\"", u"srv/a\"")},
        DamageCase{"RelativeDestination", With(kWalkJob, u"\"/srv/b\"", u"\"srv/b\"")},
        DamageCase{"AnchorIndexBeyondTheAnchors", With(kSoundJob, u"20,6,0,", u"20,6,1,")},
        DamageCase{"RootLongerThanThePath", With(kSoundJob, u"/srv/a\"10,6,", u"/srv/a\"10,7,")},
        DamageCase{"NoOptionWords", With(kWalkJob, u"8000,0\n", u"")},
        DamageCase{"OneOptionWord", With(kWalkJob, u"8000,0\n", u"8000\n")},
        DamageCase{"Empty", u""}),
    [](const testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.m_Name); });

// A job written by WriteJob passes, and no cut of it does.
TEST(CheckJob, WhatWriteJobWritesPassesAndNoCutOfItDoes) {
  test::TempDir dir;
  FileInfoContainer c;
  AnchorPath anchor;
  anchor.m_Source = u"/data/src";
  anchor.m_Destination = u"/data/dst";
  c.m_Anchors.Append(anchor);
  for (int i = 0; i < 4; ++i) {
    FileInfo* entry = c.NewEntry();
    entry->m_Path.Assign(u"/data/src/item" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    entry->m_Attributes = i % 2 == 0 ? kAttrDirectory : 0x20;
    // "/data/src" has 9 units, so the root length lies within each path, as the check demands.
    entry->m_RootLength = 9;
    entry->m_AnchorIndex = 0;
    // From the second entry on the size needs more than 32 bits; the last one is 3703703670369.
    entry->m_FileSize = 1234567890123ull * i;
    c.AddEntry(entry);
  }
  c.m_Flags = 0x8080;
  const auto path = dir / "job";
  Utf16Writer writer;
  ASSERT_EQ(Utf16Writer::Open(U16(path.string()), Utf16Writer::Form::Binary, false, writer), 0u);
  ASSERT_EQ(c.WriteJob(writer), 0u);
  // Closed before the file is read back, so a failure to finish writing shows here and not as a
  // puzzling short text.
  ASSERT_EQ(writer.Close(), 0u);
  const std::string bytes = test::ReadBytes(path);
  std::u16string text;
  // Joins two bytes into one unit, low byte first, so 2F 00 becomes a slash. The casts to unsigned
  // char keep a byte of 0x80 or more from being sign-extended into the high half.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  EXPECT_TRUE(Check(text).m_Sound);
  for (std::size_t cut = 0; cut < text.size(); ++cut) EXPECT_FALSE(Check(text.substr(0, cut)).m_Sound) << cut;
}

struct FullPathCase {
  const char* m_Name;
  std::u16string m_Path;
  PathStyle m_Style;
  bool m_Full;
};

class FullPathTest : public testing::TestWithParam<FullPathCase> {};

// The style is an argument, so the Windows and Posix rules are both tested on every platform.
TEST_P(FullPathTest, NamesItsOwnRoot) {
  EXPECT_EQ(IsFullPath(GetParam().m_Path, GetParam().m_Style), GetParam().m_Full);
}

constexpr PathStyle kWin = PathStyle::Windows;
constexpr PathStyle kPosix = PathStyle::Posix;

// "C:data" depends on the current directory of drive C and "\data" on the current drive, so
// neither is full. A long-path prefix with nothing after it names no root, and "/srv/a" is full in
// Posix style but not in Windows style.
INSTANTIATE_TEST_SUITE_P(
    Paths, FullPathTest,
    testing::Values(FullPathCase{"PosixRoot", u"/", kPosix, true}, FullPathCase{"PosixPath", u"/srv/a", kPosix, true},
                    FullPathCase{"PosixRelative", u"srv/a", kPosix, false},
                    FullPathCase{"PosixEmpty", u"", kPosix, false},
                    FullPathCase{"Drive", u"C:\\data", kWin, true}, FullPathCase{"DriveRoot", u"C:\\", kWin, true},
                    FullPathCase{"LongDrive", u"\\\\?\\C:\\data", kWin, true},
                    FullPathCase{"Share", u"\\\\srv\\share\\data", kWin, true},
                    FullPathCase{"ShareRoot", u"\\\\srv\\share", kWin, true},
                    FullPathCase{"LongShare", u"\\\\?\\UNC\\srv\\share\\data", kWin, true},
                    FullPathCase{"Volume", u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\data", kWin, true},
                    FullPathCase{"DriveRelative", u"C:data", kWin, false},
                    FullPathCase{"CurrentDrive", u"\\data", kWin, false},
                    FullPathCase{"Relative", u"data\\x", kWin, false},
                    FullPathCase{"PrefixAlone", u"\\\\?\\", kWin, false},
                    FullPathCase{"PosixStyleOnWindows", u"/srv/a", kWin, false}),
    [](const testing::TestParamInfo<FullPathCase>& p) { return std::string(p.param.m_Name); });

}  // namespace
}  // namespace tnv
