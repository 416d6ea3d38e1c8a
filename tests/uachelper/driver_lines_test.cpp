// The driver lines of the argument file that follow a multi-item command's
// jobs: the window's rectangle and the Tempvault target.
#include "uachelper/driver_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace tnv {
namespace {

TEST(DriverLines, TheRectangleLineReadsFourSignedHexNumbers) {
  Utf16Reader file(std::u16string(u"64,64,1f4,190\nffffffff,0,0,0\r\nnext"));
  const WindowRect placed = ReadWindowRect(file);
  EXPECT_EQ(placed.m_Left, 100);
  EXPECT_EQ(placed.m_Top, 100);
  EXPECT_EQ(placed.m_Right, 500);
  EXPECT_EQ(placed.m_Bottom, 400);
  EXPECT_EQ(ReadWindowRect(file).m_Left, -1);
  std::u16string rest;
  EXPECT_TRUE(file.ScanToken(rest, 10));
  EXPECT_EQ(rest, u"next");
}

TEST(DriverLines, TheTempvaultTargetIsTheWholeLineWithoutItsLineEnd) {
  Utf16Reader file(std::u16string(u"/backups/2026-12-17 14.00, new\r\n-s"));
  EXPECT_EQ(ReadTempvaultTarget(file), u"/backups/2026-12-17 14.00, new");
  EXPECT_EQ(file.Get(), u'-');
}

}  // namespace
}  // namespace tnv
