/*
 * Feeds argument text to RunRecords and checks which commands run, with which paths, user token
 * and settings, and what result is left at the end. Most tests pass a recording command table, so
 * they read the effects back through Recorded() and choose the commands' result through
 * RecordedOutcome(). The directory tests pass the real CommandTable() instead and look at the file
 * system. The recorded state lives outside the fixture, so it has to be cleared before each test
 * and between runs whose counts are checked separately.
 */
#include "uachelper/record_loop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/user_identity.h"
#include "tests/uachelper/helper_registry_fixture.h"
#include "tests/uachelper/helper_test_support.h"
#include "uachelper/explorer_restart.h"

namespace tnv {
namespace {

using test::ArgRecord;
using test::Recorded;

class RecordLoopTest : public test::HelperRegistryTest {
 protected:
  void SetUp() override {
    HelperRegistryTest::SetUp();
    Recorded().clear();
    // Tests set this to values such as 7 or 5; without the reset the value would carry over into
    // the next test of the same process.
    test::RecordedOutcome() = 0;
  }

  // Each call reads its text from a fresh ArgumentFile, but m_Context is the fixture's, so two
  // calls in one test share one context.
  ErrorCode Run(std::u16string text, std::span<const CommandEntry> commands = test::kRecordingCommands) {
    ArgumentFile file{Utf16Reader(std::move(text))};
    return RunRecords(file, m_Context, commands);
  }

  std::u16string Path(const std::string& name) const { return U16((m_Dir / name).string()); }

  // The declaration order matters: m_Context is built from m_Store and m_Boxes, and members are
  // initialised in the order they are declared.
  SettingsStore m_Store{SettingsProgram::Helper};
  test::ScriptedMessageBoxes m_Boxes;
  HelperContext m_Context{m_Store, m_Boxes, SystemProcesses()};
};

// The recording table does not know 'x'. The 'a' record after it must still arrive with its own
// paths and token, which shows that the skipped record's user line was consumed too and not taken
// for the start of a record. The 7 comes from 'a' alone.
TEST_F(RecordLoopTest, UnknownLetterIsSkippedWithItsUserLine) {
  test::RecordedOutcome() = 7;
  EXPECT_EQ(Run(ArgRecord(u'x', u"p", u"q", u"S-1-22-1-11") + ArgRecord(u'a', u"r", u"s", u"S-1-22-1-12")), 7u);
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].m_Path1, u"r");
  EXPECT_EQ(Recorded()[0].m_Path2, u"s");
  EXPECT_EQ(Recorded()[0].m_UserToken, u"S-1-22-1-12");
}

// 'q' runs without setting a result: alone it leaves kInitialResult, and after an 'a' that gave 5
// it leaves 5. Nothing is cleared between the two runs, so one record plus two gives the count of
// 3, which shows that 'q' did run.
TEST_F(RecordLoopTest, OnlyCommandsThatSetTheResultChangeIt) {
  EXPECT_EQ(Run(ArgRecord(u'q', u"p", u"q", u"S-1")), kInitialResult);
  test::RecordedOutcome() = 5;
  EXPECT_EQ(Run(ArgRecord(u'a', u"p", u"q", u"S-1") + ArgRecord(u'q', u"p", u"q", u"S-1")), 5u);
  EXPECT_EQ(Recorded().size(), 3u);
}

// The users alternate own, other, own, so the third record shows that the first user's flags come
// back and that the second user's do not stick.
TEST_F(RecordLoopTest, EachRecordRunsWithItsUsersSettings) {
  const std::u16string own = platform::CurrentUserSid();
  const std::u16string other = OtherUserSid();
  if (other.empty()) GTEST_SKIP() << "no second user account on this machine";
  SetUserSettings(own, GF_LOGGING, 1031);
  SetUserSettings(other, GF_ABSOLUTE_SYMLINKS, 1033);

  Run(ArgRecord(u'a', u"1", u"-", own) + ArgRecord(u'b', u"2", u"-", other) + ArgRecord(u'a', u"3", u"-", own));
  ASSERT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(Recorded()[0].m_Settings.gFlags, GF_LOGGING);
  EXPECT_EQ(Recorded()[0].m_Settings.Language, 1031u);
  EXPECT_EQ(Recorded()[1].m_Settings.gFlags, GF_ABSOLUTE_SYMLINKS);
  EXPECT_EQ(Recorded()[1].m_Settings.Language, 1033u);
  EXPECT_EQ(Recorded()[2].m_Settings.gFlags, GF_LOGGING);
  EXPECT_EQ(Recorded()[1].m_Root.m_Hive, RegistryHive::Users);
  EXPECT_EQ(Recorded()[1].m_Root.m_SubKey, other + u"\\Software\\Tarnvell");
}

// The second record moves the root to the placeholder's key under Users, while flags and language
// stay those loaded for the record before it. The last check makes sure that selecting this hive
// does not create a database file for it.
TEST_F(RecordLoopTest, PlaceholderSelectsItsUnloadedHiveAndKeepsTheSettings) {
  const std::u16string own = platform::CurrentUserSid();
  SetUserSettings(own, GF_LOGGING, 1031);
  Run(ArgRecord(u'a', u"1", u"-", own) + ArgRecord(u'a', u"2", u"-", test::kPlaceholderSid));
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_EQ(Recorded()[1].m_Root.m_Hive, RegistryHive::Users);
  EXPECT_EQ(Recorded()[1].m_Root.m_SubKey, std::u16string(test::kPlaceholderSid) + u"\\Software\\Tarnvell");
  EXPECT_EQ(Recorded()[1].m_Settings.gFlags, GF_LOGGING);
  EXPECT_EQ(Recorded()[1].m_Settings.Language, 1031u);
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "registry" / "users" / (U8(test::kPlaceholderSid) + ".db")));
}

// The token is compared without its CR, so a CR left on the user line would show here. The second
// user line ends with the text itself and its record still runs.
TEST_F(RecordLoopTest, CrLfRunsLikeLfAndTheLastLineNeedsNoLf) {
  Run(u"-a \"one\" \"two\"\r\nS-1-22-1-5\r\n-b \"three\" \"four\"\r\nS-1-22-1-6");
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_EQ(Recorded()[0].m_Path1, u"one");
  EXPECT_EQ(Recorded()[0].m_Path2, u"two");
  EXPECT_EQ(Recorded()[0].m_UserToken, u"S-1-22-1-5");
  EXPECT_EQ(Recorded()[1].m_Path2, u"four");
  EXPECT_EQ(Recorded()[1].m_UserToken, u"S-1-22-1-6");
}

// The middle record has an empty second path, which makes it malformed. The third is well formed
// but must not run, so only path "1" is recorded, and the 0 of the first record gives way to
// kErrInvalidData.
TEST_F(RecordLoopTest, MalformedRecordStopsEverythingAfterIt) {
  test::RecordedOutcome() = 0;
  EXPECT_EQ(Run(ArgRecord(u'a', u"1", u"-", u"S-1") + u"-a \"2\" \"\"\nS-1\n" + ArgRecord(u'a', u"3", u"-", u"S-1")),
            kErrInvalidData);
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0].m_Path1, u"1");
}

// A file cut short inside a record is damaged: the records before the cut
// have run, the one it cuts does not, and the result says so.
TEST_F(RecordLoopTest, FileEndingInsideARecordIsMalformed) {
  test::RecordedOutcome() = 0;
  EXPECT_EQ(Run(ArgRecord(u'a', u"1", u"-", u"S-1") + u"-a \"2\" \"-\"\n"), kErrInvalidData);
  EXPECT_EQ(Recorded().size(), 1u);
  // The cuts fall after the dash, inside the second quoted path, and at a user line that is empty.
  // The list is cleared each time because the count must be that of one run.
  for (const std::u16string cut : {u"-", u"-a \"2\" \"-", u"-a \"2\" \"-\"\n\n"}) {
    Recorded().clear();
    EXPECT_EQ(Run(ArgRecord(u'a', u"1", u"-", u"S-1") + cut), kErrInvalidData);
    EXPECT_EQ(Recorded().size(), 1u);
  }
}

// The same two outcomes in both orders: a failure followed by a success ends with 0, and a success
// followed by a failure ends with kErrDirNotEmpty. Two empty directories are needed because the
// first run removes the first one.
TEST_F(RecordLoopTest, RemoveDirectoryResultFollowsTheLastCommand) {
  std::filesystem::create_directories(m_Dir / "full" / "inside");
  std::filesystem::create_directory(m_Dir / "empty");
  std::filesystem::create_directory(m_Dir / "empty2");
  const auto k = [&](const std::string& name) { return ArgRecord(u'k', Path(name), u"not used", u"S-1-22-1-0"); };

  EXPECT_EQ(Run(k("full") + k("empty"), CommandTable()), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "empty"));
  EXPECT_EQ(Run(k("empty2") + k("full"), CommandTable()), kErrDirNotEmpty);
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "empty2"));
  EXPECT_TRUE(std::filesystem::exists(m_Dir / "full" / "inside"));
}

// An expected value of 0 also means that the name must be gone after the run.
struct RemoveCase {
  const char* m_Name;
  ErrorCode m_Expected;
};

class RemoveDirectoryCommandTest : public RecordLoopTest, public testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveDirectoryCommandTest, GivesTheSystemsResult) {
  namespace fs = std::filesystem;
  fs::create_directories(m_Dir / "target" / "kept");
  fs::create_directory(m_Dir / "emptydir");
  test::WriteBytes(m_Dir / "file", "x");
  fs::create_directory_symlink(m_Dir / "target", m_Dir / "dirlink");
  // The link text is the absolute path with "/." put before it, which resolves to the same
  // directory as the plain path.
  fs::create_symlink("/." + (m_Dir / "target").string(), m_Dir / "junction");
  fs::create_symlink(m_Dir / "file", m_Dir / "filelink");
  const std::string name = GetParam().m_Name;
  EXPECT_EQ(Run(ArgRecord(u'k', Path(name), u"not used", u"S-1"), CommandTable()), GetParam().m_Expected);
  const bool gone = GetParam().m_Expected == 0;
  // symlink_status does not follow links, so a link counts as gone once it is removed itself, even
  // though its target still exists. "missing" is not found either way, although its result is an
  // error.
  EXPECT_EQ(fs::symlink_status(m_Dir / name).type() == fs::file_type::not_found, gone || name == "missing");
  EXPECT_TRUE(fs::exists(m_Dir / "target" / "kept"));  // a link's target is never touched
}

// Links to directories are removed like empty directories, while a link to a file gives the same
// error as the file. The case names become part of the test names, so they may hold only letters,
// digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Names, RemoveDirectoryCommandTest,
                         testing::Values(RemoveCase{"emptydir", 0}, RemoveCase{"dirlink", 0},
                                         RemoveCase{"junction", 0}, RemoveCase{"target", kErrDirNotEmpty},
                                         RemoveCase{"file", kErrDirectory}, RemoveCase{"filelink", kErrDirectory},
                                         RemoveCase{"missing", kErrFileNotFound}),
                         [](const testing::TestParamInfo<RemoveCase>& p) { return std::string(p.param.m_Name); });

}  // namespace
}  // namespace tnv
