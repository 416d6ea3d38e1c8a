// The item lines of the operation log: level filter, plain and JSON forms.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "report/log_codes.h"
#include "report/operation_log.h"
#include "tests/report/log_file_support.h"

namespace tnv {
namespace {

// Gives each test a fresh log in its own directory. Log passes the same m_FirstJsonLine every
// time, so the calls of one test form one run of JSON records. Contents closes the log, so it has
// to come after the last Log call.
class LogItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Utf16Writer::Open((m_Dir.Path() / "log").u16string(), Utf16Writer::Form::Text, false, m_Log), 0u);
  }
  void Log(std::u16string_view format, std::u16string_view path, std::uint32_t flags, std::uint32_t level) {
    LogItem(&m_Log, m_FirstJsonLine, format, path, flags, level);
  }
  // Everything written after the byte-order mark, line ends as stored.
  std::u16string Contents() {
    EXPECT_EQ(m_Log.Close(), 0u);
    const std::u16string units = test::ReadUtf16Units(m_Dir.Path() / "log");
    EXPECT_FALSE(units.empty());
    // A failed EXPECT does not leave the function, so this return keeps front() and substr(1) away
    // from an empty string.
    if (units.empty()) return units;
    EXPECT_EQ(units.front(), test::kBom);
    return units.substr(1);
  }

  // Declared before m_Log and therefore destroyed after it, so the writer is gone before the
  // directory that holds its file.
  test::TempDir m_Dir;
  Utf16Writer m_Log;
  // False until a JSON record has been written. LogItem sets it then, and once set it makes the
  // next record begin with the separator.
  bool m_FirstJsonLine = false;
};

TEST_F(LogItemTest, PlainLinesAreTheFormatWithThePathAndCrLf) {
  Log(kLogFileCopied, u"C:\\dst\\a.txt", 0x80, kLogLevelChange);
  Log(kLogFileUnchanged, u"C:\\dst\\b.txt", 0x80, kLogLevelInfo);
  Log(kLogRelinkSame, u"/d/c", 0x80, kLogLevelInfo);
  // A path is text, never a format: its percent signs stay as they are.
  Log(kLogDirCreated, u"/d/100%s%n%%", 0x80, kLogLevelChange);
  EXPECT_EQ(Contents(), u"+f C:\\dst\\a.txt\r\n=f C:\\dst\\b.txt\r\n\u00B0=f /d/c\r\n+d /d/100%s%n%%\r\n");
}

TEST_F(LogItemTest, ChangesOnlyThresholdDropsInfoLines) {
  // A copy that copies one file and skips another, with m_Flags 0x10.
  Log(kLogFileCopied, u"C:\\d\\copied", 0x10, kLogLevelChange);
  // With 0x10 a line of info level is dropped, while 0x80 in the test above lets the same code
  // through.
  Log(kLogFileUnchanged, u"C:\\d\\skipped", 0x10, kLogLevelInfo);
  EXPECT_EQ(Contents(), u"+f C:\\d\\copied\r\n");
}

TEST_F(LogItemTest, Threshold0x400DropsEveryLineInBothForms) {
  Log(kLogFileCopied, u"a", 0x410, kLogLevelChange);
  Log(kLogFileCopied, u"b", 0x400 | kLogJsonBit, kLogLevelChange);
  EXPECT_EQ(Contents(), u"");
  // A dropped record must not set the flag, or the first record really written would start with a
  // comma.
  EXPECT_FALSE(m_FirstJsonLine);
}

TEST_F(LogItemTest, OtherFlagBitsDoNotFilter) {
  Log(kLogDirPresent, u"x", 0x80 | 0x8000 | 0x100, kLogLevelInfo);
  EXPECT_EQ(Contents(), u"=d x\r\n");
}

TEST_F(LogItemTest, PlainMessageIsWrittenWithItsApostrophe) {
  // The message has no place for a path, so the plain form leaves the path out; the JSON form
  // further down still carries it in "pa".
  Log(kLogMessageMerge, u"ignored", 0, kLogLevelInfo);
  EXPECT_EQ(Contents(), u"'Entering on the fly duplicate merge. This may take a while...\r\n");
}

TEST_F(LogItemTest, JsonRecordsAreSeparatedAndEscaped) {
  Log(kLogFileCopied, u"C:\\a", kLogJsonBit, kLogLevelChange);
  EXPECT_TRUE(m_FirstJsonLine);
  Log(kLogDirPresent, u"C:\\b\\c", kLogJsonBit, kLogLevelInfo);
  // The comma and CR LF belong to the start of the second record, not to the end of the first. The
  // text therefore ends at the last brace, with no trailing comma.
  EXPECT_EQ(Contents(),
            u"{\"op\":\"+\",\"er\":0,\"ty\":\"f\",\"pa\":\"C:\\\\a\"},\r\n"
            u"{\"op\":\"=\",\"er\":0,\"ty\":\"d\",\"pa\":\"C:\\\\b\\\\c\"}");
}

TEST_F(LogItemTest, JsonSeparatorFollowsTheContainersFlag) {
  // A second container of the same driver starts its own run of records.
  m_FirstJsonLine = true;
  Log(kLogSymlinkCreated, u"s", kLogJsonBit, kLogLevelChange);
  EXPECT_EQ(Contents(), u",\r\n{\"op\":\"+\",\"er\":0,\"ty\":\"s\",\"pa\":\"s\"}");
}

TEST_F(LogItemTest, JsonThresholdAppliesAsInPlainForm) {
  Log(kLogFileUnchanged, u"skipped", kLogJsonBit | 0x10, kLogLevelInfo);
  EXPECT_FALSE(m_FirstJsonLine);
  Log(kLogFileRemoved, u"gone", kLogJsonBit | 0x10, kLogLevelChange);
  EXPECT_EQ(Contents(), u"{\"op\":\"-\",\"er\":0,\"ty\":\"f\",\"pa\":\"gone\"}");
}

TEST_F(LogItemTest, JsonMessageRecordHasApostropheOpAndTextType) {
  Log(kLogMessageMerge, u"C:\\src", kLogJsonBit, kLogLevelInfo);
  EXPECT_EQ(Contents(),
            u"{\"op\":\"'\",\"er\":0,\"ty\":\"Entering on the fly duplicate merge. This may take a while...\","
            u"\"pa\":\"C:\\\\src\"}");
}

TEST_F(LogItemTest, JsonDegreeCodesUseTheirFirstTwoCharacters) {
  // The plain form of this code begins with the degree sign, "=" and "f". JSON takes the degree
  // sign as "op" and "=" as "ty", and the "f" is left out.
  Log(kLogRelinkSame, u"p", kLogJsonBit, kLogLevelInfo);
  EXPECT_EQ(Contents(), u"{\"op\":\"\u00B0\",\"er\":0,\"ty\":\"=\",\"pa\":\"p\"}");
}

TEST_F(LogItemTest, JsonEscapesQuotesAndControlCharactersOfLinuxNames) {
  // Such names cannot occur on Windows; on Linux they must not end the string.
  Log(kLogFileCopied, u"/d/a\"b\nc", kLogJsonBit, kLogLevelChange);
  EXPECT_EQ(Contents(), u"{\"op\":\"+\",\"er\":0,\"ty\":\"f\",\"pa\":\"/d/a\\\"b\\u000ac\"}");
}

TEST_F(LogItemTest, JsonPathIsCutAt8192CharactersWithoutSplittingAnEscape) {
  // 8191 letters and then a backslash: the doubled backslash would make 8193.
  std::u16string path(8191, u'x');
  // The limit counts characters after escaping: 8191 + 2 = 8193 is one too many. The backslash is
  // dropped whole and nothing after it is written, which leaves 8191 letters.
  path += u"\\tail";
  Log(kLogFileCopied, path, kLogJsonBit, kLogLevelChange);
  const std::u16string expected =
      u"{\"op\":\"+\",\"er\":0,\"ty\":\"f\",\"pa\":\"" + std::u16string(8191, u'x') + u"\"}";
  EXPECT_EQ(Contents(), expected);
}

TEST_F(LogItemTest, JsonPathOfExactly8192CharactersIsKept) {
  // 8190 letters and the doubled backslash make 8190 + 2 = 8192, which just fits, so the escape
  // stays complete.
  const std::u16string path = std::u16string(8190, u'x') + u"\\";
  Log(kLogFileCopied, path, kLogJsonBit, kLogLevelChange);
  EXPECT_EQ(Contents(), u"{\"op\":\"+\",\"er\":0,\"ty\":\"f\",\"pa\":\"" + std::u16string(8190, u'x') + u"\\\\\"}");
}

TEST(LogItem, WithoutLogNothingHappens) {
  bool first = false;
  LogItem(nullptr, first, kLogFileCopied, u"x", kLogJsonBit, kLogLevelChange);
  // A writer that was never opened has to behave like a null log: no record, and the flag stays as
  // it was.
  Utf16Writer closed;
  LogItem(&closed, first, kLogFileCopied, u"x", kLogJsonBit, kLogLevelChange);
  EXPECT_FALSE(first);
}

TEST_F(LogItemTest, LinesOfTwoThreadsOnOneLogNeverInterleave) {
  constexpr int kLines = 3000;
  const std::u16string pathA(100, u'a');
  const std::u16string pathB(100, u'b');
  auto writer = [this](std::u16string_view path) {
    bool first = false;  // each thread stands for its own container
    for (int i = 0; i < kLines; ++i) LogItem(&m_Log, first, kLogFileCopied, path, 0, kLogLevelChange);
  };
  std::thread a(writer, pathA);
  std::thread b(writer, pathB);
  // Both writers must have ended before Contents closes the log they share.
  a.join();
  b.join();
  const std::u16string text = Contents();
  const std::u16string lineA = u"+f " + pathA + u"\r\n";
  const std::u16string lineB = u"+f " + pathB + u"\r\n";
  // Both kinds of line have 3 + 100 + 2 = 105 units, so the text can be cut at fixed steps
  // whichever thread wrote first. The total has to be 210 * 3000 = 630000 units; a lost or doubled
  // line stops the test here.
  ASSERT_EQ(text.size(), (lineA.size() + lineB.size()) * kLines);
  int countA = 0, countB = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += lineA.size()) {
    const std::u16string_view line = std::u16string_view(text).substr(pos, lineA.size());
    if (line == lineA) ++countA;
    else if (line == lineB) ++countB;
    else FAIL() << "broken line at unit " << pos;
  }
  EXPECT_EQ(countA, kLines);
  EXPECT_EQ(countB, kLines);
}

}  // namespace
}  // namespace tnv
