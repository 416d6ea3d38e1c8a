/*
 * Checks the conversions between UTF-8 and UTF-16, the ASCII-only case folding and the number
 * formatting. The round trip cases go through both conversions and need the input bytes back,
 * while a separate test pins the UTF-16 units themselves, so that two matching mistakes cannot
 * hide each other.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace tnv {
namespace {

struct RoundTripCase {
  const char* name;
  std::string bytes;
};

class Utf8RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Utf8RoundTrip, BytesComeBackUnchanged) {
  const auto& c = GetParam();
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.bytes)), c.bytes);
}

// ED B2 80 would decode to U+DC80, the very unit that stands for an escaped byte 80, so it has to
// be escaped byte by byte to come back as three bytes.
INSTANTIATE_TEST_SUITE_P(
    Names, Utf8RoundTrip,
    ::testing::Values(RoundTripCase{"ascii", "plain/name.txt"}, RoundTripCase{"umlaut", "M\xC3\xBCller"},
                      RoundTripCase{"astral", "\xF0\x9F\x98\x80"}, RoundTripCase{"latin1", "caf\xE9"},
                      RoundTripCase{"lone_continuation", "a\x80z"}, RoundTripCase{"truncated", "\xE2\x82"},
                      RoundTripCase{"encoded_surrogate", "\xED\xB2\x80"}, RoundTripCase{"overlong", "\xC0\xAF"},
                      RoundTripCase{"ff", "\xFF\xFE"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Utf8ToUtf16, ValidTextDecodesAndInvalidBytesEscape) {
  EXPECT_EQ(Utf8ToUtf16("\xC3\xBC"), std::u16string(u"\u00FC"));
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
  EXPECT_EQ(Utf8ToUtf16("\xE9"), std::u16string(1, static_cast<char16_t>(0xDCE9)));
}

TEST(AsciiCase, FoldsOnlyAToZ) {
  EXPECT_TRUE(EqualsAsciiNoCase(u"Explorer.EXE", u"explorer.exe"));
  EXPECT_FALSE(EqualsAsciiNoCase(u"\u00C4", u"\u00E4"));
  EXPECT_EQ(FindAsciiNoCase(u"C:\\x\\OldTARNVELLShim.dll.bak", u"TarnvellShim.dll"), 8u);
}

TEST(NumberFormatting, MatchesPrintfConversions) {
  std::u16string s;
  AppendHex(s, 0xffffffffu);
  s += u' ';
  AppendHex(s, 5, 8, true);
  s += u' ';
  // Width 5 pads 42 with three spaces, which follow the separator, hence four in the expected
  // text.
  AppendDecimal(s, 42, 5);
  s += u' ';
  AppendSignedDecimal(s, INT64_MIN);
  EXPECT_EQ(s, u"ffffffff 00000005    42 -9223372036854775808");
}

}  // namespace
}  // namespace tnv
