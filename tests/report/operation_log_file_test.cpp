// The log file itself: where it is, its encoding, create versus append, and
// the smart-move header.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "report/operation_log.h"
#include "tests/report/log_file_support.h"
#include "tests/support/file_facts.h"
#include "tests/support/wine.h"

namespace tnv {
namespace {

// The variable that names the temporary folder: Windows takes TMP first.
#ifdef _WIN32
constexpr const char kTempVariable[] = "TMP";
#else
constexpr const char kTempVariable[] = "TMPDIR";
#endif

// Points the temporary folder at a test folder for the test's duration.
class OperationLogFileTest : public ::testing::Test {
 protected:
  std::filesystem::path LogPath() const { return m_Dir.Path() / "Tarnvell.log"; }

  test::TempDir m_Dir;
  test::ScopedEnvironmentVariable m_Tmp{kTempVariable, m_Dir.Str()};
};

TEST_F(OperationLogFileTest, PathIsTheTemporaryFolderAndTarnvellLog) {
  std::u16string path;
  ASSERT_EQ(OperationLogPath(path), 0u);
  EXPECT_EQ(std::filesystem::path(path), LogPath());
}

TEST_F(OperationLogFileTest, NewLogStartsWithByteOrderMarkAndUsesCrLf) {
  Utf16Writer log;
  ASSERT_EQ(OpenOperationLog(false, log), 0u);
  WriteSmartMoveHeader(log, 0x1234);
  EXPECT_EQ(log.Close(), 0u);
  // Checked byte by byte: FF FE, then UTF-16LE with CR LF line ends.
  EXPECT_EQ(test::ReadBytes(LogPath()),
            std::string("\xFF\xFE", 2) + test::Utf16LeBytes("SmartMove\r\nFlags: 00001234\r\n"));
}

TEST_F(OperationLogFileTest, HeaderFlagsAreEightLowerCaseHexDigits) {
  Utf16Writer log;
  ASSERT_EQ(OpenOperationLog(false, log), 0u);
  WriteSmartMoveHeader(log, 0xABCDEF01);
  EXPECT_EQ(log.Close(), 0u);
  EXPECT_EQ(test::ReadUtf16Units(LogPath()), std::u16string(1, test::kBom) + u"SmartMove\r\nFlags: abcdef01\r\n");
}

TEST_F(OperationLogFileTest, SmartMoveLogWrittenTwiceKeepsOnlyTheSecondRun) {
  for (const std::uint32_t flags : {0x1000u, 0x3000u}) {
    Utf16Writer log;
    ASSERT_EQ(OpenOperationLog(false, log), 0u);
    WriteSmartMoveHeader(log, flags);
    bool first = false;
    LogItem(&log, first, u"+f %s\n", flags == 0x1000 ? u"first-run" : u"second-run", 0, kLogLevelChange);
    EXPECT_EQ(log.Close(), 0u);
  }
  EXPECT_EQ(test::ReadUtf16Units(LogPath()),
            std::u16string(1, test::kBom) + u"SmartMove\r\nFlags: 00003000\r\n+f second-run\r\n");
}

TEST_F(OperationLogFileTest, AppendKeepsWhatTheFileHoldsWithoutASecondMark) {
  // Lines written before by someone else, for instance the shell extension.
  test::WriteBytes(LogPath(), std::string("\xFF\xFE", 2) + test::Utf16LeBytes("earlier\r\n"));
  Utf16Writer log;
  ASSERT_EQ(OpenOperationLog(true, log), 0u);
  bool first = false;
  LogItem(&log, first, u"+d %s\n", u"/dst/dir", 0, kLogLevelChange);
  EXPECT_EQ(log.Close(), 0u);
  EXPECT_EQ(test::ReadUtf16Units(LogPath()), std::u16string(1, test::kBom) + u"earlier\r\n+d /dst/dir\r\n");
}

TEST_F(OperationLogFileTest, AppendToAMissingLogCreatesItWithTheMark) {
  Utf16Writer log;
  ASSERT_EQ(OpenOperationLog(true, log), 0u);
  log.Write(u"x\n");
  EXPECT_EQ(log.Close(), 0u);
  EXPECT_EQ(test::ReadUtf16Units(LogPath()), std::u16string(1, test::kBom) + u"x\r\n");
}

TEST_F(OperationLogFileTest, NeverWritesThroughALinkInTheTemporaryFolder) {
  // A helper running with full rights must not be turned into a writer of the
  // file a planted link points at.
  TNV_SKIP_UNDER_WINE("symbolic links");
  const std::filesystem::path victim = m_Dir.Path() / "victim";
  test::WriteBytes(victim, "keep");
  ASSERT_FALSE(test::MakeSymlink(victim.string(), LogPath(), false));
  for (const bool append : {false, true}) {
    Utf16Writer log;
    EXPECT_NE(OpenOperationLog(append, log), 0u);
    EXPECT_FALSE(log.IsOpen());
  }
  EXPECT_EQ(test::ReadBytes(victim), "keep");
}

}  // namespace
}  // namespace tnv
