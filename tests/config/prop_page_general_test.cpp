// The General page: what it shows for stored settings, and what OK writes.
#include <gtest/gtest.h>

#include "config/language_table.h"
#include "config/prop_page_general.h"
#include "tests/config/config_test_env.h"

namespace tnv::config {
namespace {

namespace id = ids;

class GeneralPage : public test::ConfigTestEnv {
 protected:
  PropPageGeneral m_Page{m_Store, m_Restart};
};

TEST_F(GeneralPage, SwitchedOffFeaturesStartUncheckedAndComeBackUnchanged) {
  PutUser(u"gFlags", 0x0005);
  m_Page.Initialise();
  EXPECT_FALSE(m_Page.IsChecked(id::kSmartMove));
  EXPECT_FALSE(m_Page.IsChecked(id::kRemoteCapabilities));
  EXPECT_FALSE(m_Page.IsChecked(id::kLogging));
  EXPECT_TRUE(m_Page.IsChecked(id::kRelative));
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x0005u);
  EXPECT_FALSE(m_Restart.IsSet());
}

// No control shows smart mirror, Tempvault copy or the junction features;
// OK must not switch them back on.
TEST_F(GeneralPage, BitsWithoutAControlSurviveOk) {
  PutUser(u"gFlags", 0x4180);
  m_Page.Initialise();
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x4180u);
}

TEST_F(GeneralPage, BitsNoPageKnowsAreKept) {
  PutUser(u"gFlags", 0x10072);  // extended menu, the overlay bits, an unnamed bit
  m_Page.Initialise();
  m_Page.OnClicked(id::kLogging);
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x11072u);
}

TEST_F(GeneralPage, ClickingAbsoluteTwiceKeepsAbsoluteLinks) {
  PutUser(u"gFlags", 0x0008);
  m_Page.Initialise();
  EXPECT_TRUE(m_Page.IsChecked(id::kAbsolute));
  m_Page.OnClicked(id::kAbsolute);
  m_Page.OnClicked(id::kAbsolute);
  EXPECT_TRUE(m_Page.IsModified());
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x0008u);
  EXPECT_FALSE(m_Page.IsModified());
}

TEST_F(GeneralPage, TwoOuterLinkBitsStayUntilARadioIsClicked) {
  PutUser(u"gFlags", 0x0600);
  m_Page.Initialise();
  EXPECT_TRUE(m_Page.IsChecked(id::kCrop));
  EXPECT_TRUE(m_Page.IsChecked(id::kUnroll));
  EXPECT_FALSE(m_Page.IsChecked(id::kSplice));
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x0600u);
  m_Page.OnClicked(id::kSplice);
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x0800u);
}

TEST_F(GeneralPage, EveryCheckBoxFlipsItsBit) {
  PutUser(u"gFlags", 0);
  m_Page.Initialise();
  for (int control : {id::kSmartMove, id::kLogging, id::kRemoteCapabilities, id::kBackup, id::kAbsolute})
    m_Page.OnClicked(control);
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x0004u | 0x1000u | 0x0001u | 0x2000u | 0x0008u);
  m_Page.OnClicked(id::kRelative);
  m_Page.OnClicked(id::kSmartMove);
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), 0x1000u | 0x0001u | 0x2000u);
}

TEST_F(GeneralPage, ChoosingGermanStoresItsIdAndAsksForARestart) {
  PutUser(u"gFlags", 0);
  PutUser(u"Language", 1033);
  m_Page.Initialise();
  EXPECT_EQ(m_Page.SelectedLanguage(), 0);
  m_Page.OnLanguageSelected(FindLanguage(1031));
  EXPECT_TRUE(m_Restart.IsSet());
  m_Page.Apply();
  EXPECT_EQ(User(u"Language").Dword(), 1031u);
}

TEST_F(GeneralPage, ChoosingTheSameLanguageAgainStillAsksForARestart) {
  PutUser(u"Language", 1031);
  m_Page.Initialise();
  m_Page.OnLanguageSelected(m_Page.SelectedLanguage());
  EXPECT_TRUE(m_Restart.IsSet());
}

TEST_F(GeneralPage, ALanguageNotInTheListShowsNoSelectionAndStaysStored) {
  PutUser(u"Language", 1043);
  m_Page.Initialise();
  EXPECT_EQ(m_Page.SelectedLanguage(), -1);
  m_Page.Apply();
  EXPECT_EQ(User(u"Language").Dword(), 1043u);
  EXPECT_FALSE(m_Restart.IsSet());
}

// A first start: the page shows what the programs do without settings (the
// language the program runs in, outer links spliced as tnv splices them), and
// OK creates the key holding exactly that.
TEST_F(GeneralPage, WithoutASettingsKeyItShowsTheDefaultsAndOkCreatesTheKey) {
  m_Page.SetDefaultLanguage(1031);
  m_Page.Initialise();
  EXPECT_EQ(m_Page.SelectedLanguage(), FindLanguage(1031));
  EXPECT_TRUE(m_Page.IsChecked(id::kSmartMove));
  EXPECT_TRUE(m_Page.IsChecked(id::kRemoteCapabilities));
  EXPECT_TRUE(m_Page.IsChecked(id::kRelative));
  EXPECT_TRUE(m_Page.IsChecked(id::kSplice));
  EXPECT_FALSE(m_Page.IsChecked(id::kCrop));
  EXPECT_FALSE(m_Page.IsChecked(id::kUnroll));
  EXPECT_FALSE(m_Page.IsChecked(id::kLogging));
  EXPECT_FALSE(m_Page.IsChecked(id::kBackup));
  m_Page.Apply();
  ASSERT_TRUE(KeyExists(platform::RegistryHive::CurrentUser, kKey));
  EXPECT_EQ(StoredFlags(), GF_OUTER_SPLICE);
  EXPECT_EQ(User(u"Language").Dword(), 1031u);
  EXPECT_FALSE(m_Restart.IsSet());  // nothing was changed, so nothing to restart

  PropPageGeneral next(m_Store, m_Restart);
  next.Initialise();
  EXPECT_EQ(next.SelectedLanguage(), FindLanguage(1031));
  EXPECT_TRUE(next.IsChecked(id::kSplice));
}

TEST_F(GeneralPage, AChoiceMadeOnAFirstStartIsWhatTheNewKeyHolds) {
  m_Page.Initialise();
  EXPECT_EQ(m_Page.SelectedLanguage(), 0);  // English, the default's default
  m_Page.OnLanguageSelected(FindLanguage(1041));
  m_Page.OnClicked(id::kCrop);
  m_Page.OnClicked(id::kLogging);
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), GF_OUTER_CROP | GF_LOGGING);
  EXPECT_EQ(User(u"Language").Dword(), 1041u);
}

// Stored switches without an outer-link bit mean splice to tnv: the page
// shows that, and stores the bits back as they were until a radio is clicked.
TEST_F(GeneralPage, NoStoredOuterLinkBitShowsSpliceAndStaysUnstored) {
  PutUser(u"gFlags", GF_LOGGING);
  m_Page.Initialise();
  EXPECT_TRUE(m_Page.IsChecked(id::kSplice));
  EXPECT_FALSE(m_Page.IsChecked(id::kCrop));
  m_Page.Apply();
  EXPECT_EQ(StoredFlags(), GF_LOGGING);
}

TEST_F(GeneralPage, AKeyWithoutALanguageShowsTheDefaultOne) {
  PutUser(u"gFlags", 0);
  m_Page.SetDefaultLanguage(1049);
  m_Page.Initialise();
  EXPECT_EQ(m_Page.SelectedLanguage(), FindLanguage(1049));
  m_Page.Apply();
  EXPECT_EQ(User(u"Language").Dword(), 1049u);
  EXPECT_EQ(StoredFlags(), 0u);
}

}  // namespace
}  // namespace tnv::config
