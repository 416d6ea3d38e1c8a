/*
 * Checks reading and writing of UTF-16 text, from strings in memory and from files in a temporary
 * folder. Where a reader test makes several calls on one reader, each call starts where the one
 * before stopped, so their order matters. The writer tests compare raw file bytes, which shows the
 * byte order mark and line ends as they lie on disk.
 */
#include "platform/utf16_reader.h"

#include <gtest/gtest.h>

#include "platform/links.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv {
namespace {

TEST(Utf16Reader, ReadLineKeepsLfAndSetsEofOnlyAtTheEnd) {
  Utf16Reader r(std::u16string(u"ab\ncd"));
  char16_t line[8];
  ASSERT_TRUE(r.ReadLine(line, 8));
  EXPECT_EQ(std::u16string(line), u"ab\n");
  EXPECT_FALSE(r.Eof());
  ASSERT_TRUE(r.ReadLine(line, 8));
  EXPECT_EQ(std::u16string(line), u"cd");
  EXPECT_TRUE(r.Eof());
  EXPECT_FALSE(r.ReadLine(line, 8));
}

// The capacity counts the terminating NUL: 4 leaves room for abc.
TEST(Utf16Reader, ReadLineStopsAtCapacity) {
  Utf16Reader r(std::u16string(u"abcdef\n"));
  char16_t line[4];
  ASSERT_TRUE(r.ReadLine(line, 4));
  EXPECT_EQ(std::u16string(line), u"abc");
}

TEST(Utf16Reader, HexScansLikeWideScanf) {
  // Blanks and line ends before a number are skipped, and -1 wraps to ffffffff as in scanf. The zz
  // has no hex digit, so the last scan fails and must leave its output alone.
  Utf16Reader r(std::u16string(u"  1F\r\n-1,ffffffffffffffff zz"));
  std::uint32_t a = 0, b = 0;
  std::uint64_t c = 0;
  ASSERT_TRUE(r.ScanHex32(a));
  ASSERT_TRUE(r.ScanHex32(b));
  ASSERT_TRUE(r.Match(u','));
  ASSERT_TRUE(r.ScanHex64(c));
  EXPECT_EQ(a, 0x1Fu);
  EXPECT_EQ(b, 0xffffffffu);
  EXPECT_EQ(c, ~0ull);
  std::uint32_t untouched = 7;
  EXPECT_FALSE(r.ScanHex32(untouched));
  EXPECT_EQ(untouched, 7u);
}

TEST(Utf16Reader, ScanUntilReportsEmptyAndTooLong) {
  Utf16Reader r(std::u16string(u"\"abcdef\"x"));
  std::u16string out;
  EXPECT_EQ(r.ScanUntil(u'"', out, 10), Utf16Reader::SetResult::Empty);
  ASSERT_TRUE(r.Match(u'"'));
  // TooLong still hands over the units that fit, here the first three of six.
  EXPECT_EQ(r.ScanUntil(u'"', out, 3), Utf16Reader::SetResult::TooLong);
  EXPECT_EQ(out, u"abc");
}

TEST(Utf16Reader, FileReadingHandlesOddTrailingByteAndLargeFiles) {
  test::TempDir dir;
  std::string bytes;
  // 50000 lines of five units make 500000 bytes; the single byte after them must not add a line.
  for (int i = 0; i < 50000; ++i) bytes += test::Utf16LeBytes("line\n");
  bytes.push_back('x');  // an odd byte is no unit
  test::WriteBytes(dir / "f", bytes);
  platform::FileHandle file;
  ASSERT_EQ(platform::OpenFile(U16((dir / "f").string()), platform::OpenMode::Read, file), 0u);
  Utf16Reader r(std::move(file));
  char16_t line[16];
  int lines = 0;
  while (r.ReadLine(line, 16)) ++lines;
  EXPECT_EQ(lines, 50000);
  EXPECT_TRUE(r.Eof());
}

TEST(Utf16Writer, TextFormWritesBomOnceAndCrLf) {
  test::TempDir dir;
  const std::u16string path = U16((dir / "log").string());
  // The second round reopens the file and appends, so one mark and two lines show that a file with
  // content gets no second mark.
  for (int i = 0; i < 2; ++i) {
    Utf16Writer w;
    ASSERT_EQ(Utf16Writer::Open(path, Utf16Writer::Form::Text, true, w), 0u);
    w.Write(u"a\n");
    ASSERT_EQ(w.Close(), 0u);
  }
  EXPECT_EQ(test::ReadBytes(dir / "log"), std::string("\xFF\xFE", 2) + test::Utf16LeBytes("a\r\na\r\n"));
}

// The link is made through our own layer, so that the Windows build makes a
// real symbolic link too (Wine only fakes them).
TEST(Utf16Writer, RefusesToWriteThroughALink) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  test::TempDir dir;
  test::WriteBytes(dir / "victim", "keep");
  const ErrorCode made =
      platform::CreateSymbolicLink((dir / "link").u16string(), (dir / "victim").u16string(), false, true);
#ifdef _WIN32
  if (made == kErrPrivilegeNotHeld) GTEST_SKIP() << "symbolic links need developer mode or the privilege here";
#endif
  ASSERT_EQ(made, kErrSuccess);
  Utf16Writer w;
  EXPECT_NE(Utf16Writer::Open((dir / "link").u16string(), Utf16Writer::Form::Binary, false, w), 0u);
  EXPECT_EQ(test::ReadBytes(dir / "victim"), "keep");
}

}  // namespace
}  // namespace tnv
