// The trace hook's text: each part formatted by its own type, and nothing
// formatted or handed on without a sink.
#include "settings/tnv_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tnv {
namespace {

// Global because the sink is a plain function with no context of its own. Collect stores a copy of
// each text, so the list does not depend on how long the view stays valid.
std::vector<std::string> g_Texts;
void Collect(std::string_view text) { g_Texts.emplace_back(text); }

struct TraceCase {
  const char* m_Name;
  // A callable rather than stored arguments, because the rows differ in the number and types of
  // their parts.
  std::function<void()> m_Trace;
  const char* m_Text;
};

class TraceText : public ::testing::TestWithParam<TraceCase> {
 protected:
  // The list is emptied before the sink goes in, so each case sees only its own text.
  void SetUp() override {
    g_Texts.clear();
    SetTnvTraceSink(&Collect);
  }
  void TearDown() override { SetTnvTraceSink(nullptr); }
};

TEST_P(TraceText, IsThePartsFormattedByTheirTypes) {
  GetParam().m_Trace();
  // Comparing the whole list also proves that one call hands on one text, not one per part, and
  // that a call without parts still hands on an empty one.
  EXPECT_EQ(g_Texts, std::vector<std::string>{GetParam().m_Text});
}

// The letter U+00FC must come out as the two bytes C3 BC.
const std::u16string kUtf16Path = u"C:\\M\u00FCller\\x";

// 4000000000 and 18446744073709551615 lie above the signed ranges of their widths, so treating
// them as signed would print negative numbers.
INSTANTIATE_TEST_SUITE_P(
    Parts, TraceText,
    ::testing::Values(
        TraceCase{"NarrowAndUtf16TextsMixed", [] { TnvTrace("Op: ", u"S-1\\Software", " and ", std::string("more")); },
                  "Op: S-1\\Software and more"},
        TraceCase{"Utf16TextBecomesUtf8", [] { TnvTrace(kUtf16Path, "\n"); }, "C:\\M\xC3\xBCller\\x\n"},
        TraceCase{"Utf16ViewAndPointer",
                  [] { TnvTrace(std::u16string_view(u"ab"), static_cast<const char16_t*>(u"cd")); }, "abcd"},
        TraceCase{"HexWordHasEightLowerCaseDigits",
                  [] { TnvTrace(TraceHex{0x32}, " ", TraceHex{0x80000003u}, " ", TraceHex{0xABCDEF01u}); },
                  "00000032 80000003 abcdef01"},
        TraceCase{"IntegersInDecimal",
                  [] { TnvTrace(-5, " ", std::uint32_t{4000000000u}, " ", std::uint64_t{18446744073709551615u}); },
                  "-5 4000000000 18446744073709551615"},
        TraceCase{"NoPartsIsAnEmptyText", [] { TnvTrace(); }, ""}),
    [](const ::testing::TestParamInfo<TraceCase>& row) { return std::string(row.param.m_Name); });

// Calls before, during and after the sink's time; only the middle one may arrive.
TEST(TraceHook, WithoutASinkNothingIsHandedOn) {
  g_Texts.clear();
  SetTnvTraceSink(nullptr);
  TnvTrace("discarded ", 1);
  SetTnvTraceSink(&Collect);
  TnvTrace("kept");
  SetTnvTraceSink(nullptr);
  TnvTrace("discarded again");
  EXPECT_EQ(g_Texts, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace tnv
