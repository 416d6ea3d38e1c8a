/*
 * Tests the way from a message identifier to the text in a message box. LoadMessage picks the
 * string block and entry for an identifier and language and copies the text into a fixed buffer,
 * FormatMessageString fills in inserts and escapes, and ShowTooManyLinks joins the pieces and
 * shows them. The string tables are filled by hand, parsed from short texts or read from the
 * shipped strings file, which is checked for each language offered. Failure cases matter as much:
 * a text that is not found must give 0 and leave the caller's buffer alone.
 */
#include "uachelper/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/last_error.h"
#include "platform/text.h"
#include "tests/uachelper/helper_test_support.h"
#include "uachelper/explorer_restart.h"
#include "uachelper/format_message.h"

namespace tnv {
namespace {

using platform::StringTableModule;

// A module that records which blocks were asked for.
class RecordingModule final : public platform::MessageModule {
 public:
  StringTableModule m_Table;
  // Mutable because the lookups are const; the language is an int so that -1 cannot collide with a
  // 16-bit language id.
  mutable std::vector<std::pair<std::uint32_t, int>> m_Asked;  // block, language (-1: any)

  const std::u16string* FindStringBlock(std::uint32_t block, std::uint16_t language) const override {
    m_Asked.emplace_back(block, language);
    return m_Table.FindStringBlock(block, language);
  }
  const std::u16string* FindStringBlockAnyLanguage(std::uint32_t block) const override {
    m_Asked.emplace_back(block, -1);
    return m_Table.FindStringBlockAnyLanguage(block);
  }
};

// Blocks hold 16 entries and are numbered from 1: 183 / 16 + 1 = 12, and 183 % 16 = 7. The 7 that
// LoadMessage returns is something else, the length of "caption". A single recorded lookup shows
// that a hit in the requested language asks for no fallback.
TEST(LoadMessage, Identifier183IsEntry7OfBlock12) {
  EXPECT_EQ(StringBlockOf(183), 12u);
  EXPECT_EQ(StringEntryOf(183), 7u);
  RecordingModule module;
  module.m_Table.SetString(1033, 183, u"caption");
  char16_t buffer[kMessageUnits] = {};
  ASSERT_EQ(LoadMessage(&module, 183, buffer, kMessageUnits, 1033), 7u);
  EXPECT_EQ(std::u16string(buffer), u"caption");
  ASSERT_EQ(module.m_Asked.size(), 1u);
  EXPECT_EQ(module.m_Asked[0], (std::pair<std::uint32_t, int>{12u, 1033}));
}

TEST(LoadMessage, CopiesCapacityMinusOneUnits) {
  StringTableModule module;
  module.SetString(1033, 182, std::u16string(300, u'x'));
  // One unit larger than the capacity passed in, so the '#' in the extra unit reveals a write past
  // the end. Of the 300 units, 259 are copied and the 260th place takes the terminator.
  char16_t buffer[kMessageUnits + 1];
  buffer[kMessageUnits] = u'#';  // must stay
  EXPECT_EQ(LoadMessage(&module, 182, buffer, kMessageUnits, 1033), 259u);
  EXPECT_EQ(std::u16string(buffer), std::u16string(259, u'x'));
  EXPECT_EQ(buffer[kMessageUnits], u'#');
}

TEST(LoadMessage, FallsBackToAnyLanguageOnlyWhenTheBlockIsMissing) {
  RecordingModule module;
  module.m_Table.SetString(1033, 182, u"english");
  module.m_Table.SetString(1031, 183, u"deutsch");  // block 12 exists in German, entry 6 is empty there
  char16_t buffer[kMessageUnits] = u"start";
  // Setting 183 created the German block 12, so the empty entry 6 counts as the answer and no
  // other language is tried. Language 1036 has no block 12 at all, which is what leads to the
  // lookup in any language.
  EXPECT_EQ(LoadMessage(&module, 182, buffer, kMessageUnits, 1031), 0u);
  EXPECT_EQ(std::u16string(buffer), u"start");  // left as it was
  EXPECT_EQ(LoadMessage(&module, 182, buffer, kMessageUnits, 1036), 7u);
  EXPECT_EQ(std::u16string(buffer), u"english");
  EXPECT_EQ(module.m_Asked.back(), (std::pair<std::uint32_t, int>{12u, -1}));
}

TEST(LoadMessage, MissingModuleStringOrBlockGivesZeroAndKeepsTheBuffer) {
  StringTableModule module;
  // Identifier 160 is entry 0 of block 11 and the only string this module is given.
  module.SetString(1033, 160, u"other entry of block 11");
  char16_t buffer[kMessageUnits] = u"keep";
  EXPECT_EQ(LoadMessage(nullptr, 182, buffer, kMessageUnits, 1033), 0u);
  EXPECT_EQ(LoadMessage(&module, 155, buffer, kMessageUnits, 1033), 0u);  // empty entry
  EXPECT_EQ(LoadMessage(&module, 500, buffer, kMessageUnits, 1033), 0u);  // no such block
  EXPECT_EQ(std::u16string(buffer), u"keep");
}

TEST(LoadMessage, IdentifierWhoseBlockKeyPassesTwentyBitsFailsWith1814) {
  StringTableModule module;
  char16_t buffer[kMessageUnits] = u"keep";
  // Cleared before each call so that an error left by an earlier one cannot satisfy the check.
  platform::SetLastError(0);
  // The block number must fit in 16 bits. 0xFFFFF - 15 is 0xFFFF0, whose block is 0xFFFF + 1 =
  // 0x10000, one too many; the identifier just below it, 0xFFFEF, gives block 0xFFFF and still
  // fits.
  EXPECT_EQ(LoadMessage(&module, 0xFFFFF - 15, buffer, kMessageUnits, 1033), 0u);
  EXPECT_EQ(platform::LastError(), kErrResourceNameNotFound);
  platform::SetLastError(0);
  // Computing (id + 16) / 16 in 32 bits would wrap here and give block 0, so the range has to be
  // judged without that overflow.
  EXPECT_EQ(LoadMessage(&module, 0xFFFFFFFFu, buffer, kMessageUnits, 1033), 0u);  // no wrap-around
  EXPECT_EQ(platform::LastError(), kErrResourceNameNotFound);
  platform::SetLastError(0);
  LoadMessage(&module, 0xFFFFF - 16, buffer, kMessageUnits, 1033);  // fits: only not found
  EXPECT_EQ(std::u16string(buffer), u"keep");
}

TEST(LoadMessage, CorruptBlockIsReadWithinItsBounds) {
  // A block whose lengths point past its end (as a damaged module could hold).
  class CorruptModule final : public platform::MessageModule {
   public:
    // In a block each entry is a length unit followed by that many units. Entry 0 claims 65535
    // units where only two follow, and entry 7 can be reached only by stepping over the entries
    // before it, which already leads past the end.
    std::u16string m_Block = std::u16string(1, char16_t{0xFFFF}) + u"ab";
    const std::u16string* FindStringBlock(std::uint32_t, std::uint16_t) const override { return &m_Block; }
    const std::u16string* FindStringBlockAnyLanguage(std::uint32_t) const override { return &m_Block; }
  } module;
  char16_t buffer[kMessageUnits] = u"keep";
  EXPECT_EQ(LoadMessage(&module, 176, buffer, kMessageUnits, 0), 0u);  // entry 0: length past the end
  EXPECT_EQ(LoadMessage(&module, 183, buffer, kMessageUnits, 0), 0u);  // entry 7: beyond the block
  EXPECT_EQ(std::u16string(buffer), u"keep");
}

TEST(StringTableModule, ParsesLanguagesEscapesAndSkipsJunk) {
  // After the compiler's own unescaping, the table text holds backslash escapes for the parser: \r
  // and \n become control characters, a doubled backslash becomes one, and the unknown \q keeps
  // its backslash. The bytes c3 a4 are UTF-8 for U+00E4. A section header may end in CR LF.
  const auto module = StringTableModule::FromText(
      "# comment\n"
      "[1033]\r\n"
      "157 Too many links: %1\\r\\n\n"
      "not a line\n"
      "99999999 too big\n"
      "[1031]\n"
      "157 Zu viele: %1 \xc3\xa4\\\\x\\q\n");
  char16_t buffer[kMessageUnits];
  ASSERT_GT(LoadMessage(module.get(), 157, buffer, kMessageUnits, 1033), 0u);
  EXPECT_EQ(std::u16string(buffer), u"Too many links: %1\r\n");
  ASSERT_GT(LoadMessage(module.get(), 157, buffer, kMessageUnits, 1031), 0u);
  EXPECT_EQ(std::u16string(buffer), u"Zu viele: %1 \u00e4\\x\\q");
}

TEST(StringTableModule, ShippedTableHasEveryTextInEnglishAndGerman) {
  std::ifstream in(std::string(TNV_SOURCE_DIR) + "/uachelper/TarnvellShim.dll.strings", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  const auto module = StringTableModule::FromText(text.str());
  for (const std::uint16_t language : {std::uint16_t{1033}, std::uint16_t{1031}}) {
    // These identifiers are spread over three blocks: 155 and 157 in block 10, 163 in block 11,
    // 182 and 183 in block 12. A language therefore needs all three.
    for (const std::uint32_t id : {155u, 157u, 163u, 182u, 183u}) {
      const std::u16string* block = module->FindStringBlock(StringBlockOf(id), language);
      ASSERT_NE(block, nullptr) << id << " " << language;
      char16_t buffer[kMessageUnits];
      EXPECT_GT(LoadMessage(module.get(), id, buffer, kMessageUnits, language), 0u) << id << " " << language;
    }
    char16_t format[kMessageUnits];
    LoadMessage(module.get(), kMsgTooManyLinks, format, kMessageUnits, language);
    EXPECT_NE(std::u16string(format).find(u"%1"), std::u16string::npos);
  }
}

// The languages the configuration program offers texts in, stored under the
// same ids as its own tables (French, Dutch and Swedish under their primary
// language ids).
struct ShippedLanguage {
  // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
  // underscores, hence "ChineseSimplified" in one word.
  const char* m_Name;
  // A full id carries the primary language in its low ten bits and the sublanguage above them:
  // 1031 is 1 * 1024 + 7. A value below 1024, such as 12, is a primary language alone.
  std::uint16_t m_Language;
};

class ShippedTableLanguage : public testing::TestWithParam<ShippedLanguage> {
 protected:
  static std::unique_ptr<StringTableModule> Shipped() {
    std::ifstream in(std::string(TNV_SOURCE_DIR) + "/uachelper/TarnvellShim.dll.strings", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return StringTableModule::FromText(text.str());
  }
};

TEST_P(ShippedTableLanguage, HasEveryTextTranslatedAndFittingItsBuffer) {
  const auto module = Shipped();
  const std::uint16_t language = GetParam().m_Language;
  for (const std::uint32_t id : {155u, 157u, 163u, 182u, 183u}) {
    // Its own table, not a fallback to another language's.
    const std::u16string* block = module->FindStringBlock(StringBlockOf(id), language);
    ASSERT_NE(block, nullptr) << id;
    // Zeroed because LoadMessage leaves the buffer untouched when it finds nothing, and both texts
    // are read as terminated strings below.
    char16_t text[kMessageUnits] = {};
    char16_t english[kMessageUnits] = {};
    // One unit short of the buffer would mean the text was cut.
    EXPECT_LT(LoadMessage(module.get(), id, text, kMessageUnits, language), kMessageUnits - 1) << id;
    (void)LoadMessage(module.get(), id, english, kMessageUnits, 1033);  // compared below
    if (language != 1033) {
      EXPECT_NE(std::u16string(text), std::u16string(english)) << id;
    }
    const std::u16string_view view(text);
    if (id == kMsgTooManyLinks) {
      // The path is insert 1, once, and no other insert or escape is there.
      EXPECT_EQ(view.find(u"%1"), view.rfind(u"%1")) << U8(view);
      // The comparison above also holds when both searches find nothing, so the presence of the
      // insert needs its own check.
      EXPECT_NE(view.find(u"%1"), std::u16string_view::npos) << U8(view);
      EXPECT_EQ(std::count(view.begin(), view.end(), u'%'), 1) << U8(view);
      // An exclamation mark right after the insert number would start a printf-style format, as in
      // "%1!s!", instead of being shown as text.
      EXPECT_EQ(view.find(u"%1!"), std::u16string_view::npos) << U8(view);
    } else {
      EXPECT_EQ(view.find(u'%'), std::u16string_view::npos) << id << " " << U8(view);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    All18, ShippedTableLanguage,
    testing::Values(ShippedLanguage{"French", 12}, ShippedLanguage{"Dutch", 19}, ShippedLanguage{"Swedish", 29},
                    ShippedLanguage{"Czech", 1029}, ShippedLanguage{"German", 1031}, ShippedLanguage{"Greek", 1032},
                    ShippedLanguage{"English", 1033}, ShippedLanguage{"Italian", 1040},
                    ShippedLanguage{"Japanese", 1041}, ShippedLanguage{"Korean", 1042},
                    ShippedLanguage{"Polish", 1045}, ShippedLanguage{"PortugueseBrazil", 1046},
                    ShippedLanguage{"Russian", 1049}, ShippedLanguage{"Slovak", 1051},
                    ShippedLanguage{"Turkish", 1055}, ShippedLanguage{"Ukrainian", 1058},
                    ShippedLanguage{"ChineseSimplified", 2052}, ShippedLanguage{"Spanish", 3082}),
    [](const testing::TestParamInfo<ShippedLanguage>& p) { return std::string(p.param.m_Name); });

// 1036 is 1 * 1024 + 12 and 3084 is 3 * 1024 + 12, so both reach table 12. 1053 is 1024 + 29, and
// with neither a 1053 nor a 29 table the search in any language ends at the English text.
TEST(StringTableModule, AFullLanguageIdFindsItsPrimaryLanguagesTable) {
  const auto module = StringTableModule::FromText("[1033]\n183 Backup mode\n[12]\n183 Mode Sauvegarde\n");
  char16_t buffer[kMessageUnits] = {};
  ASSERT_GT(LoadMessage(module.get(), 183, buffer, kMessageUnits, 1036), 0u);  // French (France)
  EXPECT_EQ(std::u16string(buffer), u"Mode Sauvegarde");
  ASSERT_GT(LoadMessage(module.get(), 183, buffer, kMessageUnits, 3084), 0u);  // French (Canada)
  EXPECT_EQ(std::u16string(buffer), u"Mode Sauvegarde");
  ASSERT_GT(LoadMessage(module.get(), 183, buffer, kMessageUnits, 1053), 0u);  // Swedish: no table, any language
  EXPECT_EQ(std::u16string(buffer), u"Backup mode");
}

struct FormatCase {
  const char* m_Name;
  std::u16string m_Format;
  std::u16string m_Expected;
  ErrorCode m_Error;
};

class FormatMessageTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatMessageTest, FormatsLikeTheSystem) {
  // Inserts count from 1: %1 is the path and %2 is "two", so %3 is the first number without an
  // insert.
  const std::u16string_view inserts[] = {u"/a b/c", u"two"};
  std::u16string out;
  EXPECT_EQ(FormatMessageString(GetParam().m_Format, inserts, out), GetParam().m_Error);
  EXPECT_EQ(out, GetParam().m_Expected);
}

// "%12" means insert 12, not insert 1 followed by a 2, and so fails. %n gives CR LF while %r gives
// CR alone, %0 ends the text at once, and a percent sign before a dot, exclamation mark or space
// yields just that character. On an error the output has to be empty.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatMessageTest,
    testing::Values(FormatCase{"Insert", u"Too many links: %1.", u"Too many links: /a b/c.", 0},
                    FormatCase{"TwoInserts", u"%2-%1", u"two-/a b/c", 0},
                    FormatCase{"InsertWithPrintfFormat", u"[%1!s!]", u"[/a b/c]", 0},
                    FormatCase{"Escapes", u"100%% %n%t%r%.%!x% y", u"100% \r\n\t\r.!x y", 0},
                    FormatCase{"StopsAtPercentZero", u"kept%0dropped", u"kept", 0},
                    FormatCase{"KeepsLineBreaks", u"a\r\nb", u"a\r\nb", 0},
                    FormatCase{"TrailingPercent", u"end%", u"end", 0},
                    FormatCase{"MissingInsert", u"%3", u"", kErrInvalidParameter},
                    FormatCase{"TwoDigitInsertMissing", u"%12", u"", kErrInvalidParameter}),
    [](const testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.m_Name); });

class MessagesWithContext : public testing::Test {
 protected:
  SettingsStore m_Store{SettingsProgram::Helper};
  test::ScriptedMessageBoxes m_Boxes;
  // Declared last because members are initialised in order of declaration and the context is built
  // from the store and the boxes above.
  HelperContext m_Context{m_Store, m_Boxes, SystemProcesses()};
};

TEST_F(MessagesWithContext, TooManyLinksJoinsFormattedTextAndAdvice) {
  auto module = std::make_unique<StringTableModule>();
  module->SetString(0, kMsgTooManyLinks, u"Too many links: %1.");
  // The two texts are joined without a separator, so the space between the sentences has to come
  // from the advice itself.
  module->SetString(0, kMsgTooManyLinksAdvice, u" Advice.");
  module->SetString(0, kMsgTooManyLinksCaption, u"Caption 163");
  m_Context.m_Module = std::move(module);
  ShowTooManyLinks(m_Context, u"/x/y");
  ASSERT_EQ(m_Boxes.m_Shown.size(), 1u);
  EXPECT_EQ(m_Boxes.m_Shown[0].m_Text, u"Too many links: /x/y. Advice.");
  EXPECT_EQ(m_Boxes.m_Shown[0].m_Caption, u"Caption 163");
  EXPECT_EQ(m_Boxes.m_Shown[0].m_Style, platform::MessageBoxStyle::IconError);
}

TEST_F(MessagesWithContext, TooManyLinksWithALongPathStaysInItsBuffer) {
  auto module = std::make_unique<StringTableModule>();
  module->SetString(0, kMsgTooManyLinks, u"%1");
  module->SetString(0, kMsgTooManyLinksAdvice, u"tail");
  m_Context.m_Module = std::move(module);
  ShowTooManyLinks(m_Context, std::u16string(9000, u'p'));
  ASSERT_EQ(m_Boxes.m_Shown.size(), 1u);
  // The limit covers path and advice together and leaves one unit for the terminator, however long
  // the path is.
  EXPECT_EQ(m_Boxes.m_Shown[0].m_Text.size(), kFormattedMessageUnits - 1);
}

// The context's module is left unset here. Each function must still show its box, so a failure is
// not passed over in silence when the texts are missing.
TEST_F(MessagesWithContext, WithoutModuleTheBoxesAreEmpty) {
  ShowTooManyLinks(m_Context, u"/x");
  ShowPrivilegeFailure(m_Context);
  ASSERT_EQ(m_Boxes.m_Shown.size(), 2u);
  for (const auto& shown : m_Boxes.m_Shown) {
    EXPECT_EQ(shown.m_Text, u"");
    EXPECT_EQ(shown.m_Caption, u"");
  }
}

}  // namespace
}  // namespace tnv
