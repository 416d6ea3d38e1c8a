/*
 * Checks how the helper's argument text is taken apart, at two levels. ParseCommandLine gets
 * single lines and must yield a letter and two paths or refuse the line. ArgumentFile gets whole
 * texts, in which a record is a command line followed by a user line. Statuses drives that second
 * part: it reads headers until the end or the first status other than Ok, and the tests compare
 * the statuses and the collected letters and tokens. Paths point into a buffer, so they are
 * compared in the single-line tests, where that buffer is still alive.
 */
#include "uachelper/argument_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/uachelper/helper_test_support.h"

namespace tnv {
namespace {

using test::ArgRecord;
using test::Units;

// For a refused line the letter and the paths are just fillers: the test returns before it looks
// at them.
struct ParseCase {
  const char* m_Name;
  std::u16string m_Line;
  bool m_Ok;
  char16_t m_Letter;
  std::u16string m_Path1;
  std::u16string m_Path2;
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, SplitsByPositionsOrRejects) {
  const ParseCase& c = GetParam();
  // A writable copy that outlives the checks: the parsed paths point into it. Turning them into
  // strings below reads up to a NUL, so the parser has to end each path inside the line, where its
  // closing quote was.
  std::u16string line = c.m_Line;
  CommandLine parsed;
  ASSERT_EQ(ParseCommandLine(line.data(), line.size(), parsed), c.m_Ok);
  if (!c.m_Ok) return;
  EXPECT_EQ(parsed.m_Letter, c.m_Letter);
  EXPECT_EQ(std::u16string(parsed.m_Path1), c.m_Path1);
  EXPECT_EQ(std::u16string(parsed.m_Path2), c.m_Path2);
}

// The letter is the second unit, path 1 starts at the fifth, and path 2 starts three units after
// the quote that closes path 1. In UncheckedPositions that quote has index 6, so path 2 begins at
// index 9, with the space, and gives " cd".
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLineTest,
    testing::Values(
        ParseCase{"Plain", u"-k \"C:\\dir\" \"not used\"\n", true, u'k', u"C:\\dir", u"not used"},
        ParseCase{"CrLf", u"-k \"C:\\dir\" \"not used\"\r\n", true, u'k', u"C:\\dir", u"not used"},
        ParseCase{"NoLineEnd", u"-h \"/a\" \"/b\"", true, u'h', u"/a", u"/b"},
        ParseCase{"SpacesCommasNonAscii", u"-j \"/x y,z\u00e4\u4e2d\" \"/t \u00fc,1\"\n", true, u'j',
                  u"/x y,z\u00e4\u4e2d", u"/t \u00fc,1"},
        ParseCase{"OneCharacterPaths", u"-k \"a\" \"b\"\n", true, u'k', u"a", u"b"},
        // Only the quotes delimit: the dash, the space and the opening quotes
        // are not looked at.
        ParseCase{"UncheckedPositions", u"xkx\"ab\"xx cd\"\n", true, u'k', u"ab", u" cd"},
        ParseCase{"TextAfterPath2Ignored", u"-k \"a\" \"b\" trailing \"x\"\n", true, u'k', u"a", u"b"},
        ParseCase{"BlankLine", u"\n", false, 0, u"", u""},
        ParseCase{"BlankCrLf", u"\r\n", false, 0, u"", u""},
        ParseCase{"EmptyPath1", u"-k \"\" \"b\"\n", false, 0, u"", u""},
        ParseCase{"EmptyPath2", u"-k \"a\" \"\"\n", false, 0, u"", u""},
        ParseCase{"NoClosingQuote1", u"-k \"abc\n", false, 0, u"", u""},
        ParseCase{"NoClosingQuote2", u"-k \"a\" \"bc\n", false, 0, u"", u""},
        ParseCase{"OnlyOnePath", u"-k \"a\"\n", false, 0, u"", u""},
        ParseCase{"Short", u"-k \"", false, 0, u"", u""}),
    [](const testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.m_Name); });

// Reads every record header of a text; gives the statuses in order.
std::vector<RecordStatus> Statuses(std::u16string text, std::vector<RecordHeader>* headers = nullptr) {
  ArgumentFile file{Utf16Reader(std::move(text))};
  std::vector<RecordStatus> out;
  // Eof turns true once a read has met the end, not before: an empty text still gives one End. For
  // the same reason a text closing with LF gives Ok, End, while one whose last user line lacks the
  // LF gives Ok alone.
  while (!file.Eof()) {
    RecordHeader header;
    const RecordStatus status = file.ReadRecordHeader(header);
    out.push_back(status);
    if (status != RecordStatus::Ok) break;
    if (headers != nullptr) {
      // The paths point into the file's buffer: keep copies.
      header.m_Command.m_Path1 = nullptr;
      // The pointers are cleared, not copied: file is destroyed on return and they would dangle.
      // Callers can use just the letter and the token.
      header.m_Command.m_Path2 = nullptr;
      headers->push_back(header);
    }
  }
  return out;
}

using S = RecordStatus;

TEST(ArgumentFile, ReadsRecordsAndTheirUserTokens) {
  std::vector<RecordHeader> headers;
  // The second user line has leading spaces and trailing words; the token is its first word. The
  // letter z is passed on like any other, as reading a header does not judge it.
  const auto statuses = Statuses(ArgRecord(u'k', u"a", u"b", u"S-1-22-1-0") +
                                     u"-z \"not used\" \"not used\"\n  S-1-5-21-7 trailing words\n",
                                 &headers);
  EXPECT_EQ(statuses, (std::vector<S>{S::Ok, S::Ok, S::End}));
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].m_Command.m_Letter, u'k');
  EXPECT_EQ(headers[0].m_UserToken, u"S-1-22-1-0");
  EXPECT_EQ(headers[1].m_Command.m_Letter, u'z');
  EXPECT_EQ(headers[1].m_UserToken, u"S-1-5-21-7");
}

TEST(ArgumentFile, CrLfReadsLikeLf) {
  std::vector<RecordHeader> lf, crlf;
  Statuses(ArgRecord(u'k', u"a", u"b", u"S-1") + ArgRecord(u'q', u"c", u"d", u"S-2"), &lf);
  // The same two records as above with CR LF. A CR left on the user line would show up as a longer
  // token.
  Statuses(u"-k \"a\" \"b\"\r\nS-1\r\n-q \"c\" \"d\"\r\nS-2\r\n", &crlf);
  ASSERT_EQ(lf.size(), 2u);
  ASSERT_EQ(crlf.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lf[i].m_Command.m_Letter, crlf[i].m_Command.m_Letter);
    EXPECT_EQ(lf[i].m_UserToken, crlf[i].m_UserToken);
  }
}

TEST(ArgumentFile, LastUserLineWithoutLfIsARecord) {
  std::vector<RecordHeader> headers;
  EXPECT_EQ(Statuses(u"-k \"a\" \"b\"\nS-1-22-1-0", &headers), (std::vector<S>{S::Ok}));
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].m_UserToken, u"S-1-22-1-0");
}

// m_Expected is the full sequence, so a row also fixes where reading stops.
struct StatusCase {
  const char* m_Name;
  std::u16string m_Text;
  std::vector<RecordStatus> m_Expected;
};

class RecordStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(RecordStatusTest, GivesStatuses) { EXPECT_EQ(Statuses(GetParam().m_Text), GetParam().m_Expected); }

std::u16string Repeat(char16_t unit, std::size_t count) { return std::u16string(count, unit); }

// Text that ends too early gives End, while a broken record gives Malformed: a blank user line is
// End as the last thing in the text and Malformed when more follows. "S-" plus 257 digits is 259
// units, which with a NUL fill 260. The longest line has 8181 units of path and 9 others, 8190 in
// all; LF and NUL bring it to 8192. The last row has 10 + 8181 = 8191 units and no LF, so it still
// fits and ends as End, not as too long.
INSTANTIATE_TEST_SUITE_P(
    Envelope, RecordStatusTest,
    testing::Values(
        StatusCase{"Empty", u"", {S::End}},
        StatusCase{"EndsAfterCommandLine", u"-k \"a\" \"b\"\n", {S::End}},
        StatusCase{"EndsInsideCommandLine", u"-k \"a\" \"b", {S::End}},
        StatusCase{"EndsAfterBlankUserLine", u"-k \"a\" \"b\"\n\n", {S::End}},
        StatusCase{"BlankUserLine", u"-k \"a\" \"b\"\n\n-k \"c\" \"d\"\nS-1\n", {S::Malformed}},
        StatusCase{"BlankCommandLine", u"\nS-1\n", {S::Malformed}},
        StatusCase{"EmptyPath", ArgRecord(u'k', u"", u"b", u"S-1"), {S::Malformed}},
        StatusCase{"NulInsideLine", Units(u"-k \"a\0b\" \"c\"\nS-1\n"), {S::Malformed}},
        StatusCase{"NulInsideToken", Units(u"-k \"a\" \"c\"\nS-\0-1\n"), {S::Malformed}},
        // A byte-order mark shifts the positions: path 1 would begin with
        // the opening quote, which no path may hold.
        StatusCase{"ByteOrderMark", u"\ufeff-k \"a\" \"b\"\nS-1\n", {S::Malformed}},
        StatusCase{"Token259Fits", ArgRecord(u'k', u"a", u"b", u"S-" + Repeat(u'1', 257)), {S::Ok, S::End}},
        StatusCase{"Token260TooLong", ArgRecord(u'k', u"a", u"b", u"S-" + Repeat(u'1', 258)), {S::Malformed}},
        // The user line is a SID's string form; anything else means the
        // record lost its user line and would run under another record's text.
        StatusCase{"MissingUserLine", u"-k \"a\" \"b\"\n-k \"c\" \"d\"\nS-1\n", {S::Malformed}},
        StatusCase{"UserTokenNotASid", ArgRecord(u'k', u"a", u"b", u"user"), {S::Malformed}},
        StatusCase{"UserTokenJustS", ArgRecord(u'k', u"a", u"b", u"S"), {S::Malformed}},
        StatusCase{"PlaceholderUser", ArgRecord(u'k', u"a", u"b", u"S-0-0-00-0000000000-0000000000-0000000000-0000"),
                   {S::Ok, S::End}},
        // The line, its LF and the NUL fit the 8192-unit buffer ...
        StatusCase{"LongestLine", ArgRecord(u'k', Repeat(u'p', 8192 - 11), u"b", u"S-1"), {S::Ok, S::End}},
        // ... one unit more does not.
        StatusCase{"LineTooLong", ArgRecord(u'k', Repeat(u'p', 8192 - 10), u"b", u"S-1"), {S::Malformed}},
        StatusCase{"LongLineAtEndWithoutLf", u"-k \"a\" \"b\"" + Repeat(u'x', 8181), {S::End}}),
    [](const testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.m_Name); });

}  // namespace
}  // namespace tnv
