// The message-text module the helper ships with: on Windows the resource DLL
// TarnvellShim.dll, on Linux its string-table file; either lies beside the
// helper and must give the texts of the one table both are built from, in
// English and German.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/message_texts.h"
#include "platform/text.h"
#include "tests/support/case_name.h"
#include "uachelper/messages.h"

#ifdef TNV_EXE_TnvUacHelper

namespace tnv {
namespace {

// Reads in binary so that the parser gets the bytes unchanged. A file that cannot be opened gives
// an empty string, not an error at this point.
std::string SourceTable() {
  std::ifstream in(TNV_SOURCE_DIR "/uachelper/TarnvellShim.dll.strings", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps everything up to the last separator of either kind: "/b/TnvUacHelper" becomes "/b/".
// Without a separator npos + 1 wraps to 0, which leaves just the module's name.
std::u16string ShimBesideHelper() {
  std::u16string path = U16(TNV_EXE_TnvUacHelper);
  path.resize(path.find_last_of(u"/\\") + 1);
  return path + u"TarnvellShim.dll";
}

struct ShimText {
  std::uint16_t m_Language;
  std::uint32_t m_Id;
};

class ShimModule : public ::testing::TestWithParam<ShimText> {};

TEST_P(ShimModule, GivesTheTableText) {
  // The expected text comes from the table in the source tree, parsed in memory, and is read
  // through the same LoadMessage with the same id, language and buffer size as the module's text.
  // Both lengths must be above 0, so two missing texts cannot pass as equal.
  const auto expected = platform::StringTableModule::FromText(SourceTable());
  const auto module = platform::LoadMessageModule(ShimBesideHelper());
  ASSERT_NE(module, nullptr);
  char16_t want[kMessageUnits] = {};
  char16_t got[kMessageUnits] = {};
  ASSERT_GT(LoadMessage(expected.get(), GetParam().m_Id, want, kMessageUnits, GetParam().m_Language), 0u);
  ASSERT_GT(LoadMessage(module.get(), GetParam().m_Id, got, kMessageUnits, GetParam().m_Language), 0u);
  EXPECT_EQ(U8(got), U8(want));
}

INSTANTIATE_TEST_SUITE_P(EnglishAndGerman, ShimModule,
                         ::testing::Values(ShimText{1033, 155}, ShimText{1033, 157}, ShimText{1033, 163},
                                           ShimText{1033, 182}, ShimText{1033, 183}, ShimText{1031, 155},
                                           ShimText{1031, 157}, ShimText{1031, 163}, ShimText{1031, 182},
                                           ShimText{1031, 183}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, "language", row.param.m_Language, "id", row.param.m_Id); });

// The table comparison above would also pass if both languages held the same text, so this test
// compares them with each other. The umlaut is written as an escape, which keeps the check
// independent of this source file's encoding.
TEST(ShimModuleLanguages, GermanTextsDifferFromEnglishAndKeepTheirUmlauts) {
  const auto module = platform::LoadMessageModule(ShimBesideHelper());
  ASSERT_NE(module, nullptr);
  char16_t english[kMessageUnits] = {};
  char16_t german[kMessageUnits] = {};
  ASSERT_GT(LoadMessage(module.get(), 182, english, kMessageUnits, 1033), 0u);
  ASSERT_GT(LoadMessage(module.get(), 182, german, kMessageUnits, 1031), 0u);
  EXPECT_NE(std::u16string(english), std::u16string(german));
  EXPECT_NE(std::u16string(german).find(u"verf\u00fcgbar"), std::u16string::npos);
}

}  // namespace
}  // namespace tnv

#endif
