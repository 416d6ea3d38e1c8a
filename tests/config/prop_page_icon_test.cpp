// The overlay icon pages: what they show for stored settings, their handlers
// and what OK writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/page_ids.h"
#include "config/prop_page_icon.h"
#include "platform/text.h"
#include "tests/config/config_test_env.h"

namespace tnv::config {
namespace {

// Drives the hardlink icon page without a window: a test stores settings, calls Initialise, then
// the handlers a dialog would call, then Apply, and reads back the registry values and the restart
// flag. The page object exists before the settings do, so what it shows depends on Initialise
// being called after the PutUser calls. The file made in SetUp gives the tests a path that exists.
// PriorityField tests the number parser on its own.
class IconPage : public test::ConfigTestEnv {
 protected:
  void SetUp() override {
    ConfigTestEnv::SetUp();
    m_Icon = m_Dir.Path() / "custom.ico";
    // The contents do not matter to these tests, but the file has to exist: a path without a file
    // is not stored.
    std::ofstream(m_Icon) << "not really an icon";
  }
  std::u16string IconPath() const { return U16(m_Icon.string()); }

  PropPageIconHardlink m_Page{m_Store, m_Restart};
  std::filesystem::path m_Icon;
};

TEST_F(IconPage, OverlayOffDisablesEverythingButItsCheckBox) {
  PutUser(u"gFlags", 0x0040);
  m_Page.Initialise();
  EXPECT_FALSE(m_Page.OverlayChecked());
  EXPECT_FALSE(m_Page.OverlayControlsEnabled());
  EXPECT_FALSE(m_Page.PathControlsEnabled());
  // A PreviewSource is either a resource id with an empty path, as here, or id 0 with the path of
  // a file.
  EXPECT_EQ(m_Page.Preview(), (PreviewSource{ids::kHardlinkOverlayIcon, {}}));
}

TEST_F(IconPage, ShowsTheStoredPriorityAndCustomIcon) {
  // The bit 0x0040 means off, so 0 shows the overlay as checked.
  PutUser(u"gFlags", 0);
  PutUser(u"HardlinkOverlayPrio", 7);
  PutUserText(u"Hardlink Icon", IconPath());
  m_Page.Initialise();
  EXPECT_TRUE(m_Page.OverlayChecked());
  EXPECT_EQ(U8(m_Page.PriorityText()), "7");
  EXPECT_TRUE(m_Page.CustomIconChecked());
  EXPECT_TRUE(m_Page.PathControlsEnabled());
  EXPECT_EQ(m_Page.Preview(), (PreviewSource{0, IconPath()}));
}

TEST_F(IconPage, ClearingCustomIconDeletesTheValueOnOk) {
  PutUser(u"gFlags", 0);
  PutUserText(u"Hardlink Icon", IconPath());
  m_Page.Initialise();
  // The click turns the box off, so the path passed along no longer counts and Apply removes the
  // value instead of rewriting it.
  m_Page.OnCustomIconClicked(m_Page.PathText());
  EXPECT_EQ(m_Page.Preview(), (PreviewSource{ids::kHardlinkOverlayIcon, {}}));
  EXPECT_FALSE(m_Page.PathControlsEnabled());
  EXPECT_TRUE(m_Restart.IsSet());
  m_Page.Apply();
  EXPECT_EQ(User(u"Hardlink Icon").m_Error, 2u);
}

TEST_F(IconPage, APriorityFollowedByLettersStoresTheNumber) {
  PutUser(u"HardlinkOverlayPrio", 3);
  m_Page.Initialise();
  m_Page.SetPriorityText(u"12abc");
  m_Page.Apply();
  EXPECT_EQ(User(u"HardlinkOverlayPrio").Dword(), 12u);
  // No leading digits means no number, and Apply then leaves the stored 12 as it is.
  m_Page.SetPriorityText(u"abc");
  m_Page.Apply();
  EXPECT_EQ(User(u"HardlinkOverlayPrio").Dword(), 12u);
  m_Page.SetPriorityText(u"");
  m_Page.Apply();
  EXPECT_EQ(User(u"HardlinkOverlayPrio").Dword(), 12u);
}

TEST_F(IconPage, TabbingThroughThePriorityAsksForARestart) {
  PutUser(u"gFlags", 0);
  m_Page.Initialise();
  EXPECT_FALSE(m_Restart.IsSet());
  // The text is the one already shown: leaving the field counts as a change even so.
  m_Page.OnPriorityFocusLost(m_Page.PriorityText());
  EXPECT_TRUE(m_Restart.IsSet());
  EXPECT_TRUE(m_Page.IsModified());
}

TEST_F(IconPage, AChosenFileIsStoredAndPreviewed) {
  PutUser(u"gFlags", 0);
  m_Page.Initialise();
  // Ticking the box with an empty path leaves the built-in icon in the preview until a file is
  // chosen.
  m_Page.OnCustomIconClicked(u"");
  EXPECT_EQ(m_Page.Preview(), (PreviewSource{ids::kHardlinkOverlayIcon, {}}));
  m_Page.OnBrowseChosen(IconPath());
  EXPECT_EQ(m_Page.Preview(), (PreviewSource{0, IconPath()}));
  m_Page.Apply();
  // The stored data is UTF-16 with a terminator: half the bytes are units, less one for the end.
  EXPECT_EQ(U8(std::u16string(reinterpret_cast<const char16_t*>(User(u"Hardlink Icon").m_Data.data()),
                              User(u"Hardlink Icon").m_Data.size() / 2 - 1)),
            m_Icon.string());
}

TEST_F(IconPage, APathThatDoesNotExistIsNotStored) {
  PutUser(u"gFlags", 0);
  PutUserText(u"Hardlink Icon", IconPath());
  m_Page.Initialise();
  const std::u16string missing = U16((m_Dir.Path() / "missing.ico").string());
  m_Page.OnPathFocusLost(missing);
  EXPECT_EQ(m_Page.Preview(), (PreviewSource{0, IconPath()}));  // the preview keeps the last icon
  m_Page.Apply();
  // Comparing sizes is enough: missing.ico is one unit longer than custom.ico, so storing it would
  // add two bytes.
  EXPECT_EQ(User(u"Hardlink Icon").m_Data.size(), (IconPath().size() + 1) * 2);
}

TEST_F(IconPage, ALongPathIsStoredWhole) {
  PutUser(u"gFlags", 0);
  std::filesystem::path path = m_Dir.Path();
  while (path.string().size() < 150) path /= "abcdefghij";
  std::filesystem::create_directories(path);
  std::string file = (path / "x").string();
  // The n's fill the path up to 196 characters and .ico makes 200; with the terminator that is 201
  // units of two bytes, the 402 checked below.
  file += std::string(200 - file.size() - 4, 'n') + ".ico";
  ASSERT_EQ(file.size(), 200u);
  std::ofstream(file) << "icon";
  m_Page.Initialise();
  m_Page.OnCustomIconClicked(U16(file));
  m_Page.Apply();
  EXPECT_EQ(User(u"Hardlink Icon").m_Data.size(), 402u);
}

TEST_F(IconPage, TheOverlayBitIsTheOnlyOneWritten) {
  PutUser(u"gFlags", 0x4185);
  m_Page.Initialise();
  m_Page.OnOverlayClicked();
  EXPECT_FALSE(m_Page.OverlayControlsEnabled());
  m_Page.Apply();
  // 0x4185 | 0x0040 is 0x41C5: the bits of other pages pass through.
  EXPECT_EQ(StoredFlags(), 0x41C5u);
}

TEST_F(IconPage, WithoutASettingsKeyItShowsDefaultsAndOkCreatesTheKey) {
  m_Page.Initialise();
  EXPECT_TRUE(m_Page.OverlayChecked());
  EXPECT_EQ(U8(m_Page.PriorityText()), "0");
  EXPECT_FALSE(m_Page.CustomIconChecked());
  m_Page.SetPriorityText(u"5");
  m_Page.Apply();
  ASSERT_TRUE(KeyExists(platform::RegistryHive::CurrentUser, kKey));
  EXPECT_EQ(User(u"HardlinkOverlayPrio").Dword(), 5u);
  EXPECT_EQ(StoredFlags(), 0u);  // the overlay stays on
}

TEST_F(IconPage, TheThreePagesDifferOnlyInTheirDesign) {
  // Both pages read the same gFlags, but the junction bit must switch off the junction page's box
  // alone.
  PutUser(u"gFlags", GF_JUNCTION_OVERLAY_OFF);
  PropPageIconJunction junction(m_Store, m_Restart);
  PropPageIconSymlink symlink(m_Store, m_Restart);
  junction.Initialise();
  symlink.Initialise();
  EXPECT_FALSE(junction.OverlayChecked());
  EXPECT_TRUE(symlink.OverlayChecked());
  EXPECT_EQ(junction.Design().m_BaseId, 1030);
  EXPECT_EQ(symlink.Design().m_BaseId, 1050);
  EXPECT_EQ(symlink.Preview(), (PreviewSource{ids::kSymlinkOverlayIcon, {}}));
  EXPECT_EQ(junction.TemplateId(), 133);
  EXPECT_EQ(symlink.TemplateId(), 130);
}

struct PriorityCase {
  const char* m_Name;
  std::u16string_view m_Text;
  bool m_Read;
  std::uint32_t m_Value;
};

class PriorityField : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(PriorityField, ParsesAsADecimalInteger) {
  // A value no case expects, so a failed parse that wrote to its output would show.
  std::uint32_t value = 0xABCD;
  EXPECT_EQ(ParsePriority(GetParam().m_Text, value), GetParam().m_Read);
  EXPECT_EQ(value, GetParam().m_Read ? GetParam().m_Value : 0xABCDu);
}

// Negative numbers wrap into the unsigned value, -1 to 0xFFFFFFFF, while too large ones stop at
// 2147483647, the highest signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Texts, PriorityField,
    ::testing::Values(PriorityCase{"Number", u"12", true, 12}, PriorityCase{"NumberThenLetters", u"12abc", true, 12},
                      PriorityCase{"OnlyLetters", u"abc", false, 0}, PriorityCase{"Empty", u"", false, 0},
                      PriorityCase{"LeadingBlanks", u"  4", true, 4}, PriorityCase{"Negative", u"-1", true, 0xFFFFFFFF},
                      PriorityCase{"SignAlone", u"-", false, 0},
                      PriorityCase{"TooLargeIsHeld", u"99999999999", true, 0x7FFFFFFF}),
    [](const auto& param) { return std::string(param.param.m_Name); });

}  // namespace
}  // namespace tnv::config
