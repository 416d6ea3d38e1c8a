// The two lines of the terminal display: what they hold, that they never
// wrap, and that a name cannot steer the terminal.
#include "platform/terminal_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace tnv::platform {
namespace {

// Skips UTF-8 continuation bytes (10xxxxxx), so a character of two or three bytes counts once.
// This equals terminal columns only for characters one column wide.
std::size_t Chars(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Each done value is half of its total, so the expected texts are easy to derive: 12 of 24 bar
// cells, 50%, and 10 seconds left after 10 elapsed.
TerminalProgressState HalfDone() {
  TerminalProgressState state;
  state.m_Title = u"Smart copy";
  state.m_PointsDone = 500;
  state.m_PointsTotal = 1000;
  state.m_BytesDone = 3 * 1024 * 1024;
  state.m_BytesTotal = 6 * 1024 * 1024;
  state.m_ItemsDone = 1234;
  state.m_ItemsTotal = 2468;
  state.m_ElapsedSeconds = 10;
  state.m_Item = u"/src/photos/2024/a.jpg";
  state.m_Target = u"/backup/photos/2024/a.jpg";
  return state;
}

TEST(TerminalProgress, StatusLineHasTheOperationBarBytesItemsAndTimes) {
  const TerminalProgressLines lines = FormatTerminalProgress(HalfDone(), 200);
  EXPECT_EQ(lines.m_Status,
            "Smart copy  [############------------]  50%  3.00 MiB of 6.00 MiB  1,234 of 2,468 items  0:10 elapsed, "
            "0:10 left");
  // Source and target share the file name, so it is shown once, followed by the two parent
  // folders.
  EXPECT_EQ(lines.m_Location, "  a.jpg  in /src/photos/2024  to /backup/photos/2024");
}

TEST(TerminalProgress, WalkShowsScanningInsteadOfABar) {
  TerminalProgressState state = HalfDone();
  // The totals are still set here, yet the line must leave them out along with the bar. The 75
  // seconds read 1:15.
  state.m_Mode = 2;
  state.m_ElapsedSeconds = 75;
  EXPECT_EQ(FormatTerminalProgress(state, 200).m_Status, "Smart copy, scanning the source  1:15");
}

TEST(TerminalProgress, CancelIsShownUntilTheWorkersHaveStopped) {
  TerminalProgressState state = HalfDone();
  state.m_Cancelling = true;
  EXPECT_EQ(FormatTerminalProgress(state, 200).m_Status,
            "Smart copy, cancelling: waiting for the work in hand to stop");
}

TEST(TerminalProgress, LinesNeverReachTheLastColumnAndKeepTheItemsName) {
  TerminalProgressState state = HalfDone();
  state.m_Item = u"/very/long/source/folder/name/that/goes/on/and/on/file.bin";
  state.m_Target = u"/another/very/long/destination/folder/name/file.bin";
  for (std::size_t columns : {20u, 40u, 60u, 80u}) {
    const TerminalProgressLines lines = FormatTerminalProgress(state, columns);
    // The last column stays free because filling it can make a terminal wrap: 20 columns allow 19
    // characters.
    EXPECT_LE(Chars(lines.m_Status), columns - 1) << columns;
    EXPECT_LE(Chars(lines.m_Location), columns - 1) << columns;
  }
  const TerminalProgressLines lines = FormatTerminalProgress(state, 60);
  // With a start position of 0, rfind can match only at the front, so this is a prefix test. The
  // name stays whole and the folders give way.
  EXPECT_EQ(lines.m_Location.rfind("  file.bin  in ", 0), 0u) << lines.m_Location;
}

// A person waits for the time left: a narrow terminal (80 columns and
// fewer) gives up the bar's width, the elapsed time and the counts first.
TEST(TerminalProgress, NarrowTerminalsKeepTheTimeLeft) {
  TerminalProgressState state = HalfDone();
  state.m_Title = u"Smart mirror";
  state.m_BytesDone = 300ull << 30;
  state.m_BytesTotal = 600ull << 30;
  state.m_ItemsDone = 1234567;
  state.m_ItemsTotal = 2469134;
  // Half of the work in an hour leaves another hour, the 1:00:00 expected at each width.
  state.m_ElapsedSeconds = 3600;
  for (std::size_t columns : {30u, 40u, 60u, 80u, 100u}) {
    const std::string status = FormatTerminalProgress(state, columns).m_Status;
    EXPECT_LE(Chars(status), columns - 1) << columns;
    // Has to be fatal: on a shorter text the subtraction below would wrap around and substr would
    // throw. The 13 is the length of " 1:00:00 left".
    ASSERT_GE(status.size(), 13u) << status;
    EXPECT_EQ(status.substr(status.size() - 13), " 1:00:00 left") << status;
  }
  // This line has 65 characters of the 79 allowed. "1:00:00 elapsed, " would add 17 and no longer
  // fit.
  EXPECT_EQ(FormatTerminalProgress(state, 80).m_Status,
            "Smart mirror  [#####-----]  50%  300 GiB of 600 GiB  1:00:00 left");
}

TEST(TerminalProgress, ControlCharactersOfANameAreShownAsQuestionMarks) {
  TerminalProgressState state = HalfDone();
  // The escape and the newline each become one question mark. The "[2J" after the escape stays as
  // harmless text, since it needs the escape to act as a command.
  state.m_Item = u"/src/evil\x1b[2Jname\n.txt";
  // An empty target drops the "to" part of the line.
  state.m_Target.clear();
  const TerminalProgressLines lines = FormatTerminalProgress(state, 200);
  EXPECT_EQ(lines.m_Location, "  evil?[2Jname?.txt  in /src");
}

TEST(TerminalProgress, NoTotalsGiveAnEmptyBarAndNoEstimate) {
  // Totals of zero must give 0% without a division by zero. 3661 seconds are 3600 + 60 + 1, hence
  // 1:01:01.
  TerminalProgressState state;
  state.m_ElapsedSeconds = 3661;
  EXPECT_EQ(FormatTerminalProgress(state, 200).m_Status,
            "Copying  [------------------------]   0%  0 B of 0 B  0 of 0 items  1:01:01 elapsed");
}

// Units step by 1024, so 1536 is 1.5 KiB. Scaled values show three digits, as in 1.50 and 150;
// plain bytes get no fraction.
TEST(TerminalProgress, BytesForPeople) {
  EXPECT_EQ(FormatBytesForPeople(512), "512 B");
  EXPECT_EQ(FormatBytesForPeople(1536), "1.50 KiB");
  EXPECT_EQ(FormatBytesForPeople(150ull * 1024 * 1024), "150 MiB");
  EXPECT_EQ(FormatBytesForPeople(5ull << 40), "5.00 TiB");
}

}  // namespace
}  // namespace tnv::platform
