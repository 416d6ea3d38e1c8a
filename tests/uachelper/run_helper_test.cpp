/*
 * Runs the whole helper through RunHelper with an argument file on disk and checks its exit value,
 * its message boxes, its trace and its effect on the file system. The fixture writes a small text
 * module and hands it over with scripted message boxes in HelperServices, so no test waits for a
 * user. A test writes its records with WriteArgs and passes the returned path to Run. The backup
 * mode tests also depend on the capabilities of the process.
 */
#include "uachelper/uac_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "platform/user_identity.h"
#include "settings/tnv_trace.h"
#include "tests/uachelper/capability_drop.h"
#include "tests/uachelper/helper_registry_fixture.h"
#include "tests/uachelper/helper_test_support.h"
#include "uachelper/messages.h"

namespace tnv {
namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxStyle;
using test::ArgRecord;

// The sink is set as a plain function address with no object to go with it, so the collected texts
// need a place that lives outside the fixture.
std::vector<std::string>& Traces() {
  static std::vector<std::string> traces;
  return traces;
}

void CollectTrace(std::string_view text) {
  // Only the helper's own trace is kept, not the settings reader's.
  if (text.rfind("TnvSettings::", 0) == 0) return;
  // Stores a copy, because a string_view does not own its characters.
  Traces().emplace_back(text);
}

class RunHelperTest : public test::HelperRegistryTest {
 protected:
  void SetUp() override {
    HelperRegistryTest::SetUp();
    // A module with texts beside the test, named as a path.
    test::WriteBytes(m_Dir / "Module.dll.strings",
                     "[1033]\n182 privilege text\n183 privilege caption\n"
                     "[1031]\n182 Rechtetext\n183 Rechtetitel\n");
    m_Services.m_Boxes = &m_Boxes;
    // The name is given without ".strings", although the file written above has that ending.
    m_Services.m_ModuleName = U16((m_Dir / "Module.dll").string());
  }

  // Each call uses the same file name, so a test has one argument file at a time.
  std::u16string WriteArgs(const std::u16string& text) {
    const auto path = m_Dir / "uachelper.args";
    test::WriteBytes(path, test::LeBytes(text));
    return U16(path.string());
  }

  std::uint32_t Run(std::vector<std::u16string> args) { return RunHelper(args, m_Services); }

  test::ScriptedMessageBoxes m_Boxes;
  HelperServices m_Services;
};

// The backup mode test below ends with 0 for this same record, so the 1 is not a result that the
// restart itself gives.
TEST_F(RunHelperTest, OnlyARestartRecordEndsWithOne) {
  const auto args = WriteArgs(ArgRecord(u'z', u"not used", u"not used", platform::CurrentUserSid()));
  EXPECT_EQ(Run({args}), 1u);
  ASSERT_EQ(m_Boxes.m_Shown.size(), 1u);
  EXPECT_EQ(m_Boxes.m_Shown[0].m_Style, MessageBoxStyle::YesNoWarning);
}

// The last run, with the right count, removes the directory. This proves that the record works and
// that the directory survived the first two runs only because of the argument count.
TEST_F(RunHelperTest, WrongArgumentCountEndsWithMinusOneBeforeReadingTheFile) {
  std::filesystem::create_directory(m_Dir / "victim");
  const auto args = WriteArgs(ArgRecord(u'k', U16((m_Dir / "victim").string()), u"not used", u"S-1"));
  EXPECT_EQ(Run({}), kHelperFailure);
  EXPECT_EQ(Run({args, args}), kHelperFailure);
  EXPECT_TRUE(std::filesystem::exists(m_Dir / "victim"));
  EXPECT_EQ(Run({args}), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "victim"));
}

// An absent file is not treated like a wrong argument count: the result is kInitialResult and no
// box is shown.
TEST_F(RunHelperTest, MissingFileEndsWithTheInitialResult) {
  EXPECT_EQ(Run({U16((m_Dir / "absent.args").string())}), kInitialResult);
  EXPECT_TRUE(m_Boxes.m_Shown.empty());
}

TEST_F(RunHelperTest, TracesTheArgumentFileAfterTheRun) {
  const auto args = WriteArgs(ArgRecord(u'y', u"a", u"b", u"S-1"));
  Traces().clear();
  // The sink outlives the run, so it is taken away again below; otherwise later tests would go on
  // adding to Traces().
  SetTnvTraceSink(&CollectTrace);
  Run({args});
  SetTnvTraceSink(nullptr);
  EXPECT_EQ(Traces(), (std::vector<std::string>{U8(args) + "\n"}));
}

// The first record is good and the second has empty paths, so the file is checked after a run that
// both did work and failed. The time is compared as well as the bytes, since writing the same
// bytes again would change only the time.
TEST_F(RunHelperTest, TheFileIsOnlyRead) {
  std::filesystem::create_directory(m_Dir / "d");
  const auto args =
      WriteArgs(ArgRecord(u'k', U16((m_Dir / "d").string()), u"not used", u"S-1") + u"-k \"\" \"\"\nS-1\n");
  const std::string before = test::ReadBytes(U8(args));
  const auto written = std::filesystem::last_write_time(U8(args));
  EXPECT_EQ(Run({args}), kErrInvalidData);
  EXPECT_EQ(test::ReadBytes(U8(args)), before);
  EXPECT_EQ(std::filesystem::last_write_time(U8(args)), written);
}

TEST_F(RunHelperTest, BackupModeWithPrivilegesStartsWithTheSecurityOutcome) {
  if (!test::HasEffectiveCapability(CAP_DAC_READ_SEARCH) || !test::HasEffectiveCapability(CAP_SYS_ADMIN))
    GTEST_SKIP() << "the process does not hold the backup capabilities";
  SetUserSettings(platform::CurrentUserSid(), GF_BACKUP_MODE, 1033);
  const auto args = WriteArgs(ArgRecord(u'z', u"not used", u"not used", platform::CurrentUserSid()));
  EXPECT_EQ(Run({args}), 0u);  // the last error after the security privilege, kept to the end
  EXPECT_EQ(m_Boxes.m_Shown.size(), 1u);  // only the restart question
}

TEST_F(RunHelperTest, BackupModeWithoutPrivilegesShowsTheErrorInTheLanguageAndEnds) {
  SetUserSettings(platform::CurrentUserSid(), GF_BACKUP_MODE, 1031);
  std::filesystem::create_directory(m_Dir / "kept");
  const auto args = WriteArgs(ArgRecord(u'k', U16((m_Dir / "kept").string()), u"not used", u"S-1"));
  // The statement runs in a child process, so the dropped capabilities do not reach the other
  // tests. Each exit code from 10 to 15 names the check that failed, and _Exit leaves without
  // running destructors or exit handlers. The directory must still be there, which shows that the
  // record did not run.
  EXPECT_EXIT(
      {
        if (!test::DropEffectiveCapabilities()) std::_Exit(10);
        if (Run({args}) != kHelperFailure) std::_Exit(11);
        if (m_Boxes.m_Shown.size() != 1) std::_Exit(12);
        const auto& shown = m_Boxes.m_Shown[0];
        if (shown.m_Text != u"Rechtetext" || shown.m_Caption != u"Rechtetitel") std::_Exit(13);
        if (shown.m_Style != MessageBoxStyle::IconError) std::_Exit(14);
        if (!std::filesystem::exists(m_Dir / "kept")) std::_Exit(15);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tnv
