// The Explorer restart: the argument file the helper gets, its removal, and
// when a restart happens at all. The helper's start is watched through fake
// services, so nothing is elevated.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/helper_invocation.h"
#include "config/language_table.h"
#include "config/prop_page_general.h"
#include "config/property_sheet.h"
#include "platform/text.h"
#include "settings/tnv_trace.h"
#include "tests/config/config_test_env.h"
#include "tests/support/test_support.h"

namespace tnv::config {
namespace {

// Stands in for the system: it counts the calls, keeps what the helper was given, and lets a test
// choose the failures through its public members. No process is started.
class FakeServices : public RestartServices {
 public:
  explicit FakeServices(std::filesystem::path folder) : m_Folder(std::move(folder)) {}

  [[nodiscard]] ErrorCode TempFolder(std::u16string& out) override {
    out = U16(m_Folder.string() + "/");
    return kErrSuccess;
  }
  bool CurrentUserSidString(std::u16string& out) override {
    // An empty m_Sid plays a failed lookup, and `out` is left alone as a result.
    if (m_Sid.empty()) return false;
    out = m_Sid;
    return true;
  }
  std::u16string HelperPath() override { return u"/opt/tarnvell/TnvUacHelper"; }
  ErrorCode RunElevated(std::u16string_view program, std::u16string_view argument, std::u16string_view folder,
                        std::uint32_t& exitCode) override {
    ++m_Runs;
    m_Program = U8(program);
    m_Argument = U8(argument);
    m_Folder2 = U8(folder);
    // The file has to be read during the run, because ExplorerRestart removes it before it
    // returns.
    m_FileAtRun = test::ReadBytes(m_Argument);
    // Tested after the recording, so a declined run still counts in m_Runs and its arguments can
    // be checked.
    if (m_Declined) return 1223;  // the user said no
    exitCode = 1;
    return kErrSuccess;
  }
  bool HasExplorer() override { return m_HasExplorer; }
  [[nodiscard]] ErrorCode StartExplorer(std::u16string& path) override {
    ++m_Explorers;
    // The path is filled in on failure too, since the trace line for a failed start quotes it.
    path = u"explorer.exe";
    return m_ExplorerError;
  }

  std::filesystem::path m_Folder;
  std::u16string m_Sid = u"S-1-5-21-1-2-3-1001";
  bool m_Declined = false;
  bool m_HasExplorer = true;
  ErrorCode m_ExplorerError = 0;
  int m_Runs = 0;
  int m_Explorers = 0;
  std::string m_Program, m_Argument, m_Folder2, m_FileAtRun;
};

// Global because the sink is a plain function pointer and cannot carry a fixture. Each text is
// copied, as the view handed to the sink ends with the TnvTrace call.
std::vector<std::string> g_Traces;
void CollectTrace(std::string_view text) { g_Traces.emplace_back(text); }

class ExplorerRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Traces.clear();
    SetTnvTraceSink(CollectTrace);
  }
  // The sink is process-wide, so it is taken out again before tests of other fixtures run.
  void TearDown() override { SetTnvTraceSink(nullptr); }
  std::filesystem::path ArgumentFile() const { return m_Dir / "uachelper.args"; }

  test::TempDir m_Dir;
  // Must stay below m_Dir: members are initialised in order of declaration, and this one uses the
  // folder's path.
  FakeServices m_Services{m_Dir.Path()};
  RestartFlag m_Flag;
};

TEST_F(ExplorerRestartTest, WritesOneZRecordRunsTheHelperAndRemovesTheFile) {
  m_Flag.Set();
  ExplorerRestart(m_Flag, m_Services);
  ASSERT_EQ(m_Services.m_Runs, 1);
  EXPECT_EQ(m_Services.m_FileAtRun,
            test::Utf16LeBytes("-z \"not used\" \"not used\"\nS-1-5-21-1-2-3-1001\n"));
  // The first line has 25 units and the second 20, newlines included; 45 units of two bytes make
  // 90, which leaves no room for a byte order mark.
  EXPECT_EQ(m_Services.m_FileAtRun.size(), 90u);
  EXPECT_EQ(m_Services.m_Argument, ArgumentFile().string());
  EXPECT_EQ(m_Services.m_Folder2, m_Dir.Str() + "/");
  EXPECT_EQ(m_Services.m_Program, "/opt/tarnvell/TnvUacHelper");
  EXPECT_FALSE(std::filesystem::exists(ArgumentFile()));
  EXPECT_EQ(m_Services.m_Explorers, 1);
  EXPECT_FALSE(m_Flag.IsSet());
}

// Without an Explorer (Linux) the helper's restart record would do nothing:
// the user is not asked for a restart that restarts nothing.
TEST_F(ExplorerRestartTest, WithoutAnExplorerNothingIsWrittenOrStarted) {
  m_Services.m_HasExplorer = false;
  m_Flag.Set();
  ExplorerRestart(m_Flag, m_Services);
  EXPECT_EQ(m_Services.m_Runs, 0);
  EXPECT_EQ(m_Services.m_Explorers, 0);
  EXPECT_FALSE(std::filesystem::exists(ArgumentFile()));
  EXPECT_TRUE(g_Traces.empty());
  // The request is dropped, not kept: the flag is cleared even though nothing was run.
  EXPECT_FALSE(m_Flag.IsSet());
}

TEST(SystemRestartServices, OnlyASystemWithADesktopShellHasAnExplorer) {
#ifdef _WIN32
  EXPECT_TRUE(SystemRestartServices().HasExplorer());
#else
  EXPECT_FALSE(SystemRestartServices().HasExplorer());
#endif
}

TEST_F(ExplorerRestartTest, AnUnknownUserGetsThePlaceholderLine) {
  m_Services.m_Sid.clear();
  m_Flag.Set();
  ExplorerRestart(m_Flag, m_Services);
  // The record keeps its two lines when the user is unknown; a placeholder of the same form takes
  // the place of the SID.
  EXPECT_EQ(m_Services.m_FileAtRun, test::Utf16LeBytes("-z \"not used\" \"not used\"\n"
                                                       "S-0-0-00-0000000000-0000000000-0000000000-0000\n"));
}

TEST_F(ExplorerRestartTest, AnOldArgumentFileIsReplaced) {
  // Longer than the 90 bytes of the new record, so appending to the old file or writing over its
  // start without truncating would both show in the size.
  test::WriteBytes(ArgumentFile(), std::string(500, 'x'));
  m_Flag.Set();
  ExplorerRestart(m_Flag, m_Services);
  EXPECT_EQ(m_Services.m_FileAtRun.size(), 90u);
}

TEST_F(ExplorerRestartTest, WithoutTheFlagNothingIsWrittenOrStarted) {
  ExplorerRestart(m_Flag, m_Services);
  EXPECT_EQ(m_Services.m_Runs, 0);
  EXPECT_EQ(m_Services.m_Explorers, 0);
  EXPECT_FALSE(std::filesystem::exists(ArgumentFile()));
}

TEST_F(ExplorerRestartTest, ADeclinedPromptStillRemovesTheFileAndStartsExplorer) {
  m_Services.m_Declined = true;
  m_Flag.Set();
  ExplorerRestart(m_Flag, m_Services);
  EXPECT_EQ(m_Services.m_Runs, 1);
  EXPECT_FALSE(std::filesystem::exists(ArgumentFile()));
  EXPECT_EQ(m_Services.m_Explorers, 1);
  EXPECT_FALSE(m_Flag.IsSet());
}

TEST_F(ExplorerRestartTest, AnExplorerThatCannotStartGoesToTheTraceHookOnly) {
  // The trace prints error codes in hexadecimal: 50 is 0x32, shown as 00000032 below.
  m_Services.m_ExplorerError = 50;
  m_Flag.Set();
  ExplorerRestart(m_Flag, m_Services);
  ASSERT_EQ(g_Traces.size(), 2u);
  EXPECT_EQ(g_Traces[0], ArgumentFile().string() + "\n");
  EXPECT_EQ(g_Traces[1], "TnvConfig: 'explorer.exe' 00000032");
  EXPECT_FALSE(m_Flag.IsSet());
}

TEST_F(ExplorerRestartTest, AnArgumentFileThatCannotBeCreatedAbandonsTheRestart) {
  // TempFolder still reports success, but the folder does not exist, so the failure comes only
  // when the file is created.
  m_Services.m_Folder = m_Dir.Path() / "missing";
  m_Flag.Set();
  ExplorerRestart(m_Flag, m_Services);
  EXPECT_EQ(m_Services.m_Runs, 0);
  EXPECT_EQ(m_Services.m_Explorers, 0);
  EXPECT_FALSE(m_Flag.IsSet());
}

// The sheet: OK and Apply store the pages first, then restart once per set
// flag; Cancel does nothing.
class SheetRestart : public test::ConfigTestEnv {
 protected:
  // The values are stored before Initialise, so the page starts from known settings: no flags set
  // and English selected.
  void SetUp() override {
    ConfigTestEnv::SetUp();
    PutUser(u"gFlags", 0);
    PutUser(u"Language", 1033);
    m_Sheet.AddPage(m_General);
    m_General.Initialise();
  }
  FakeServices m_Services{m_Dir.Path()};
  // The page and the sheet share m_Restart: a new language chosen on the page sets the flag, and
  // the sheet acts on it.
  PropPageGeneral m_General{m_Store, m_Restart};
  PropertySheetModel m_Sheet{m_Restart, m_Services};
};

TEST_F(SheetRestart, ApplyRestartsOnceAndTheFollowingOkDoesNot) {
  m_General.OnLanguageSelected(FindLanguage(1031));
  // A button press is played as two calls, the sheet's own operation and then the command with its
  // id. Together they may cause only one restart.
  m_Sheet.Apply();
  m_Sheet.OnCommand(ids::kCommandApply);
  EXPECT_EQ(m_Services.m_Runs, 1);
  EXPECT_EQ(User(u"Language").Dword(), 1031u);
  m_Sheet.Ok();
  m_Sheet.OnCommand(ids::kCommandOk);
  // Still one run: the first restart used up the flag, and OK found no new change.
  EXPECT_EQ(m_Services.m_Runs, 1);
}

TEST_F(SheetRestart, OkWithoutChangesStartsNothing) {
  m_Sheet.Ok();
  m_Sheet.OnCommand(ids::kCommandOk);
  EXPECT_EQ(m_Services.m_Runs, 0);
  EXPECT_EQ(m_Services.m_Explorers, 0);
}

TEST_F(SheetRestart, CancelStoresAndRestartsNothing) {
  // Two different changes are pending, a language and a flag, so the checks below cover both
  // stored values.
  m_General.OnLanguageSelected(FindLanguage(1031));
  m_General.OnClicked(ids::kBackup);
  m_Sheet.Cancel();
  EXPECT_EQ(m_Services.m_Runs, 0);
  EXPECT_EQ(User(u"Language").Dword(), 1033u);
  EXPECT_EQ(StoredFlags(), 0u);
}

TEST_F(SheetRestart, OtherCommandsDoNotRestart) {
  m_General.OnLanguageSelected(FindLanguage(1031));
  m_Sheet.OnCommand(2);  // Cancel
  m_Sheet.OnCommand(0x3022);
  EXPECT_EQ(m_Services.m_Runs, 0);
  // An unrelated command leaves the flag set as well, so the restart is still pending for a later
  // OK or Apply.
  EXPECT_TRUE(m_Restart.IsSet());
}

}  // namespace
}  // namespace tnv::config
