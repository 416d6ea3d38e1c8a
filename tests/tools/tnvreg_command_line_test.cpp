// tnvreg's reading of its command line, key names and DWORD data, and the
// way it shows values.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/case_name.h"
#include "tools/tnvreg/command_line.h"
#include "tools/tnvreg/key_name.h"
#include "tools/tnvreg/value_text.h"

namespace tnv::tnvreg {
namespace {

// Widens the words one by one, so a word holding a space or a backslash stays a single argument,
// as it would after a shell had split the line.
std::vector<std::u16string> Args(std::initializer_list<const char*> words) {
  std::vector<std::u16string> args;
  for (const char* w : words) args.push_back(U16(w));
  return args;
}

TEST(TnvregCommandLine, AddWithEverything) {
  CommandLine c;
  std::string message;
  // The operation, the switches and the type name come in unusual case on purpose: they are
  // matched without regard to case, while the key and the value name must come back exactly as
  // spelled.
  ASSERT_TRUE(ParseCommandLine(Args({"ADD", "HKLM\\Software\\Tarnvell", "-V", "gFlags", "/t", "reg_dword", "/d",
                                     "0x2000", "/F", "/reg:32"}),
                               c, message))
      << message;
  EXPECT_EQ(c.m_Operation, Operation::Add);
  EXPECT_EQ(c.m_Key, u"HKLM\\Software\\Tarnvell");
  EXPECT_TRUE(c.m_HasValue);
  EXPECT_EQ(c.m_ValueName, u"gFlags");
  EXPECT_EQ(c.m_Type, platform::kRegDword);
  EXPECT_EQ(c.m_Dword, 0x2000u);
  EXPECT_TRUE(c.m_Force);
  EXPECT_EQ(c.m_View, platform::RegistryView::Wow64_32);
}

TEST(TnvregCommandLine, DefaultsAndTheDefaultValue) {
  CommandLine c;
  std::string message;
  // Without /t the type falls back to REG_SZ. With /ve the value name stays empty, so m_HasValue
  // alone tells "the default value" from "no value given", and code that tests the name for
  // emptiness would mix up the two.
  ASSERT_TRUE(ParseCommandLine(Args({"add", "HKCU\\Software\\Tarnvell", "/ve", "/d", "text"}), c, message));
  EXPECT_TRUE(c.m_HasValue);
  EXPECT_TRUE(c.m_ValueName.empty());
  EXPECT_EQ(c.m_Type, platform::kRegSz);
  EXPECT_EQ(c.m_Data, u"text");
  EXPECT_FALSE(c.m_Force);
  EXPECT_EQ(c.m_View, platform::RegistryView::Default);

  // The same c still holds the add from above, so these calls also show that parsing replaces the
  // earlier operation. Help is accepted without a key name.
  ASSERT_TRUE(ParseCommandLine(Args({"--help"}), c, message));
  EXPECT_EQ(c.m_Operation, Operation::Help);
  ASSERT_TRUE(ParseCommandLine(Args({"/?"}), c, message));
  EXPECT_EQ(c.m_Operation, Operation::Help);
}

// One refused line. m_MessagePart is a fragment of the expected message, so the wording around it
// may change without touching the table.
struct BadLine {
  const char* m_Label;
  std::vector<const char*> m_Words;
  const char* m_MessagePart;
};

class TnvregBadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(TnvregBadCommandLine, IsRefusedWithAMessage) {
  std::vector<std::u16string> args;
  for (const char* w : GetParam().m_Words) args.push_back(U16(w));
  CommandLine c;
  std::string message;
  EXPECT_FALSE(ParseCommandLine(args, c, message));
  EXPECT_NE(message.find(GetParam().m_MessagePart), std::string::npos) << message;
}

// A switch standing where the key belongs counts as a missing key, and /v as the last word is
// itself the unexpected one, since no name follows. 4294967296 is 2^32, one more than 0xFFFFFFFF.
// The labels become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, TnvregBadCommandLine,
    ::testing::Values(BadLine{"nothing", {}, "query, add or delete"},
                      BadLine{"unknown_operation", {"copy", "HKCU\\x"}, "query, add or delete"},
                      BadLine{"no_key", {"query"}, "key name is missing"},
                      BadLine{"switch_for_key", {"query", "/v", "x"}, "key name is missing"},
                      BadLine{"value_twice", {"query", "HKCU\\x", "/v", "a", "/ve"}, "twice"},
                      BadLine{"force_on_query", {"query", "HKCU\\x", "/f"}, "unexpected \"/f\""},
                      BadLine{"type_on_delete", {"delete", "HKCU\\x", "/t", "REG_SZ"}, "unexpected"},
                      BadLine{"data_without_value", {"add", "HKCU\\x", "/d", "1"}, "need /v"},
                      BadLine{"binary_type", {"add", "HKCU\\x", "/v", "a", "/t", "REG_BINARY"}, "REG_SZ and REG_DWORD"},
                      BadLine{"v_without_name", {"query", "HKCU\\x", "/v"}, "unexpected \"/v\""},
                      BadLine{"bad_dword", {"add", "HKCU\\x", "/v", "a", "/t", "REG_DWORD", "/d", "12z"}, "Invalid REG_DWORD"},
                      BadLine{"dword_too_big",
                              {"add", "HKCU\\x", "/v", "a", "/t", "REG_DWORD", "/d", "4294967296"},
                              "at most 0xFFFFFFFF"}),
    [](const auto& p) { return std::string(p.param.m_Label); });

struct DwordCase {
  const char* m_Text;
  bool m_Ok;
  std::uint32_t m_Value;
};

class TnvregDword : public ::testing::TestWithParam<DwordCase> {};

TEST_P(TnvregDword, ReadsDecimalAndHex) {
  // No row expects 12345, so a parser that reports success without storing a result fails the
  // comparison below.
  std::uint32_t value = 12345;
  EXPECT_EQ(ParseDword(U16(GetParam().m_Text), value), GetParam().m_Ok);
  if (GetParam().m_Ok) {
    EXPECT_EQ(value, GetParam().m_Value);
  }
}

// The limit is tried from both sides: 0xFFFFFFFF passes and 0x100000000, one more, does not. A
// bare "0x", a sign, an exponent or a leading space is refused instead of being read in part.
// CaseName gets the row index along with the text because texts such as "" and "-1" cannot serve
// as test names.
INSTANTIATE_TEST_SUITE_P(Texts, TnvregDword,
                         ::testing::Values(DwordCase{"0", true, 0}, DwordCase{"1031", true, 1031},
                                           DwordCase{"0x2000", true, 0x2000}, DwordCase{"0XfFfF", true, 0xFFFF},
                                           DwordCase{"4294967295", true, 0xFFFFFFFF},
                                           DwordCase{"0xFFFFFFFF", true, 0xFFFFFFFF},
                                           DwordCase{"0x100000000", false, 0}, DwordCase{"", false, 0},
                                           DwordCase{"0x", false, 0}, DwordCase{"-1", false, 0},
                                           DwordCase{"1e3", false, 0}, DwordCase{" 1", false, 0}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Text); });

TEST(TnvregKeyName, ShortAndLongRootsInAnyCase) {
  KeyName k;
  // The closing backslash is dropped from both the subkey and the display form, and the short root
  // is written out in full, whatever its case was.
  ASSERT_TRUE(ParseKeyName(u"hklm\\Software\\Tarnvell\\", k));
  EXPECT_EQ(k.m_Hive, platform::RegistryHive::LocalMachine);
  EXPECT_EQ(k.m_SubKey, u"Software\\Tarnvell");
  EXPECT_EQ(k.m_Display, u"HKEY_LOCAL_MACHINE\\Software\\Tarnvell");

  ASSERT_TRUE(ParseKeyName(u"HKEY_USERS\\S-1-22-1-1000\\Software", k));
  EXPECT_EQ(k.m_Hive, platform::RegistryHive::Users);
  EXPECT_EQ(k.m_SubKey, u"S-1-22-1-1000\\Software");

  // A root alone is a valid name with an empty subkey, and its display form then has no backslash
  // at the end.
  ASSERT_TRUE(ParseKeyName(u"HKCU", k));
  EXPECT_EQ(k.m_Hive, platform::RegistryHive::CurrentUser);
  EXPECT_TRUE(k.m_SubKey.empty());
  EXPECT_EQ(k.m_Display, u"HKEY_CURRENT_USER");

  // The root has to match as a whole up to the first backslash: HKLMX begins with HKLM and is
  // still refused.
  EXPECT_FALSE(ParseKeyName(u"HKCR\\x", k));
  EXPECT_FALSE(ParseKeyName(u"Software\\Tarnvell", k));
  EXPECT_FALSE(ParseKeyName(u"HKLMX\\Software", k));
}

TEST(TnvregValueText, ShowsDataAsRegExeDoes) {
  // DWORD data is little-endian: the bytes 00 20 00 00 give 0x2000. Leading zeros are left out,
  // but zero itself keeps one digit.
  EXPECT_EQ(FormatData(platform::kRegDword, {0x00, 0x20, 0, 0}), u"0x2000");
  EXPECT_EQ(FormatData(platform::kRegDword, {0, 0, 0, 0}), u"0x0");
  EXPECT_EQ(FormatData(platform::kRegSz, {'a', 0, 'b', 0, 0, 0}), u"ab");
  EXPECT_EQ(FormatData(platform::kRegSz, {'a', 0, 'b', 0}), u"ab") << "without a terminator";
  EXPECT_EQ(FormatData(platform::kRegBinary, {0x0A, 0xFF}), u"0AFF");
  // Read as 16-bit units the data is a, NUL, b, NUL, NUL. The NUL between the strings is shown as
  // the two characters \0, and the closing ones are not shown.
  EXPECT_EQ(FormatData(platform::kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}), u"a\\0b");
  EXPECT_EQ(TypeName(platform::kRegDword), "REG_DWORD");
  EXPECT_EQ(TypeName(platform::kRegSz), "REG_SZ");
}

}  // namespace
}  // namespace tnv::tnvreg
