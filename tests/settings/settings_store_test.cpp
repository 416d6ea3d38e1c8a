// Reading the settings record, migrating the machine defaults into a new user
// key, and the configuration program's single-setting writes. Results are
// checked through the store's own key and value operations, a layer below.
#include "settings/tnv_settings.h"

#include <cstdarg>

#include "tests/settings/registry_test_env.h"

namespace tnv::test {
namespace {

using platform::RegistryView;

// The user a writer names when it cannot name one: no hive is loaded for it.
constexpr std::u16string_view kPlaceholderSid = u"S-0-0-00-0000000000-0000000000-0000000000-0000";

class SettingsTest : public RegistryTestEnv {
 protected:
  // Everything the migration reads, in both views when asked.
  static void PutMachineDefaults(RegistryView view, std::uint32_t flags, std::uint32_t language) {
    // Only these two values are written. A test that needs another machine setting, such as an
    // overlay priority, adds it itself.
    PutDword(kHKLM, kKey, u"gFlags", flags, view);
    PutDword(kHKLM, kKey, u"Language", language, view);
  }
  // A user key that this release has already marked as migrated.
  static void PutMarkedUser(std::uint32_t flags) {
    // The flags are the caller's, but no Language is stored, so a read that finds one must have
    // taken it from elsewhere.
    PutDword(kHKCU, kKey, u"gFlags", flags);
    PutDword(kHKCU, kKey, u"InstalledVersion", 3924);
  }
};

// With no user key, the read first copies the machine's values, then writes the mark, then fills
// the record. The record and the stored values are checked separately, since either could be right
// without the other.
TEST_F(SettingsTest, NewUserGetsTheMachineDefaultsAndTheMark) {
  PutMachineDefaults(RegistryView::Default, 0x2000, 1031);
  // The key is deleted on each pass because the first program leaves a marked key behind. The
  // second would find it and never reach the copy.
  for (SettingsProgram program : {SettingsProgram::Config, SettingsProgram::Helper}) {
    // Each program starts without a user key; none there yet is as good.
    (void)platform::DeleteRegistryKeyTree(kHKCU, kKey, RegistryView::Default);
    SettingsStore store(program);
    EXPECT_EQ(store.ReadTnvSettings(), 0u);
    EXPECT_EQ(store.Settings().gFlags, 0x2000u);
    EXPECT_EQ(store.Settings().Language, 1031u);
    EXPECT_EQ(Get(kHKCU, kKey, u"gFlags").Dword(), 0x2000u);
    EXPECT_EQ(Get(kHKCU, kKey, u"Language").Dword(), 1031u);
    EXPECT_EQ(Get(kHKCU, kKey, u"InstalledVersion").Dword(), 3924u);
    // The machine lacked them: written as 0.
    EXPECT_EQ(Get(kHKCU, kKey, u"HardlinkOverlayPrio").Dword(), 0u);
    EXPECT_EQ(Get(kHKCU, kKey, u"SymboliclinkOverlayPrio").Dword(), 0u);
  }
}

// The two gFlags values differ, so a copy in either direction would show. Language stays 0 because
// the user key has none, although the machine offers 1031.
TEST_F(SettingsTest, WithTheMarkInPlaceTheMachineFlagsAreNotCopied) {
  PutMachineDefaults(RegistryView::Default, 0x2000, 1031);
  PutMarkedUser(0x0001);
  SettingsStore store(SettingsProgram::Helper);
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, 0x0001u);
  EXPECT_EQ(store.Settings().Language, 0u) << "nothing else is taken from the machine either";
  EXPECT_EQ(Get(kHKCU, kKey, u"gFlags").Dword(), 0x0001u);
}

// The mark missing or of another version: the machine's "gFlags" replaces the
// user's once, when the machine has one; the mark is written either way.
struct MarkCase {
  const char* m_Label;
  bool m_UserHasMark;
  // Used only when m_UserHasMark is true; the rows without a mark pass 0.
  std::uint32_t m_UserMark;
  bool m_MachineHasFlags;
  // Either the machine's 0x2000 or the user's own 0x0010, which the test stores for every row.
  std::uint32_t m_ExpectedFlags;
};

class MarkTest : public SettingsTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkTest, TakesTheMachineFlagsOnceAndWritesTheMark) {
  const MarkCase& c = GetParam();
  // Makes the machine key exist even in the rows without machine flags; with no machine key the
  // mark would not be written. It also gives the check on the user's Language something that could
  // wrongly be copied.
  PutDword(kHKLM, kKey, u"Language", 1036);
  if (c.m_MachineHasFlags) PutDword(kHKLM, kKey, u"gFlags", 0x2000);
  PutDword(kHKCU, kKey, u"gFlags", 0x0010);
  if (c.m_UserHasMark) PutDword(kHKCU, kKey, u"InstalledVersion", c.m_UserMark);

  SettingsStore store(SettingsProgram::Config);
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, c.m_ExpectedFlags);
  EXPECT_EQ(Get(kHKCU, kKey, u"gFlags").Dword(), c.m_ExpectedFlags);
  EXPECT_EQ(Get(kHKCU, kKey, u"InstalledVersion").Dword(), 3924u);
  EXPECT_EQ(Get(kHKCU, kKey, u"Language").m_Error, 2u) << "only gFlags and the mark are written";

  // Once marked, a changed machine value stays out.
  PutDword(kHKLM, kKey, u"gFlags", 0x4000);
  // The first read left 3924 in the user key, so this one finds the mark current and ignores
  // 0x4000.
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, c.m_ExpectedFlags);
}

// 3000 and 3923 are both old marks. 3923 is just one below the current 3924, so a nearly equal
// mark must still count as different.
INSTANTIATE_TEST_SUITE_P(Marks, MarkTest,
                         ::testing::Values(MarkCase{"no_mark", false, 0, true, 0x2000},
                                           MarkCase{"old_mark", true, 3000, true, 0x2000},
                                           MarkCase{"no_mark_no_machine_flags", false, 0, false, 0x0010},
                                           MarkCase{"old_mark_no_machine_flags", true, 3923, false, 0x0010}),
                         [](const auto& p) { return std::string(p.param.m_Label); });

// The user key exists, so no full copy is made, and the mark step stops when there is no machine
// key. The user stays unmarked, and a later read can still take the machine's flags once that key
// appears.
TEST_F(SettingsTest, WithoutAMachineKeyTheMarkCheckWritesNothing) {
  PutDword(kHKCU, kKey, u"gFlags", 0x0010);
  SettingsStore store(SettingsProgram::Config);
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, 0x0010u);
  EXPECT_EQ(Get(kHKCU, kKey, u"InstalledVersion").m_Error, 2u);
}

// The default view is copied first, giving Language 1031 and priority 7. The 32-bit view then
// overwrites them with 1036 and, as it has no priority, 0. Its gFlags of 0x0008 lasts only until
// the mark step, which puts the default view's 0x1000 back.
TEST_F(SettingsTest, HelperCopiesTheThirtyTwoBitViewOverTheDefaultView) {
  PutMachineDefaults(RegistryView::Default, 0x1000, 1031);
  PutDword(kHKLM, kKey, u"HardlinkOverlayPrio", 7);
  PutMachineDefaults(RegistryView::Wow64_32, 0x0008, 1036);

  SettingsStore helper(SettingsProgram::Helper);
  helper.ReadTnvSettings();
  EXPECT_EQ(helper.Settings().Language, 1036u);
  EXPECT_EQ(helper.Settings().HardlinkOverlayPrio, 0u) << "the second copy writes every value, 0 where missing";
  // The mark step then pushes the default view's "gFlags" once.
  EXPECT_EQ(helper.Settings().gFlags, 0x1000u);

  // Without this the Config store would find a marked key and copy nothing. Starting afresh, it
  // takes the default view alone, so 1031 and 7 survive.
  ASSERT_EQ(platform::DeleteRegistryKeyTree(kHKCU, kKey, RegistryView::Default), 0u);
  SettingsStore config(SettingsProgram::Config);
  config.ReadTnvSettings();
  EXPECT_EQ(config.Settings().Language, 1031u);
  EXPECT_EQ(config.Settings().HardlinkOverlayPrio, 7u);
}

// Only the 32-bit view has a key here. The failed default copy ends the migration before that view
// is tried, so no user key is created and the record keeps its zeros.
TEST_F(SettingsTest, HelperSkipsTheThirtyTwoBitViewWhenTheDefaultViewCopyFails) {
  PutMachineDefaults(RegistryView::Wow64_32, 0x0008, 1036);
  SettingsStore helper(SettingsProgram::Helper);
  helper.ReadTnvSettings();
  EXPECT_FALSE(KeyExists(kHKCU, kKey));
  EXPECT_EQ(helper.Settings().Language, 0u);
}

// With no machine key the call returns 2 before it creates a user key. With only Language present
// it returns 0, so machine values that are missing do not make the migration fail.
TEST_F(SettingsTest, MigrationReportsTheMachineOpenOrTheLastWrite) {
  SettingsStore store(SettingsProgram::Helper);
  EXPECT_EQ(store.MigrateMachineSettings(RegistryView::Default), 2u);
  EXPECT_FALSE(KeyExists(kHKCU, kKey));
  PutDword(kHKLM, kKey, u"Language", 1031);
  EXPECT_EQ(store.MigrateMachineSettings(RegistryView::Default), 0u);
  EXPECT_EQ(Get(kHKCU, kKey, u"Language").Dword(), 1031u);
  EXPECT_EQ(Get(kHKCU, kKey, u"InstalledVersion").m_Error, 2u) << "the mark is the reader's, not the migration's";
}

// Three reasons to copy or skip: an empty string, a real path, and a value of the wrong type. The
// path has 14 units, so with its terminator it takes 30 bytes.
TEST_F(SettingsTest, IconPathsAreCopiedOnlyWhenNotEmpty) {
  PutString(kHKLM, kKey, u"Junction Icon", u"");
  PutString(kHKLM, kKey, u"Hardlink Icon", u"C:\\icons\\h.ico");
  PutDword(kHKLM, kKey, u"SymbolicLink Icon", 5);  // not a string: not an icon path
  SettingsStore store(SettingsProgram::Config);
  ASSERT_EQ(store.MigrateMachineSettings(RegistryView::Default), 0u);
  EXPECT_EQ(Get(kHKCU, kKey, u"Junction Icon").m_Error, 2u);
  EXPECT_EQ(Get(kHKCU, kKey, u"SymbolicLink Icon").m_Error, 2u);
  const Stored hardlink = Get(kHKCU, kKey, u"Hardlink Icon");
  EXPECT_EQ(hardlink.m_Type, platform::kRegSz);
  EXPECT_EQ(hardlink.m_Data.size(), (14u + 1u) * 2u) << "stored length includes the terminator";
}

// With the terminator, 260 letters need 261 units and 259 need 260, so the limit lies between the
// two. The longer path is skipped whole rather than cut, and the migration still reports 0.
TEST_F(SettingsTest, MachineIconPathTooLongForTheBufferIsLeftOut) {
  PutString(kHKLM, kKey, u"Hardlink Icon", std::u16string(260, u'a'));  // 522 bytes
  PutString(kHKLM, kKey, u"Junction Icon", std::u16string(259, u'j'));  // 520 bytes: fits
  SettingsStore store(SettingsProgram::Config);
  ASSERT_EQ(store.MigrateMachineSettings(RegistryView::Default), 0u);
  EXPECT_EQ(Get(kHKCU, kKey, u"Hardlink Icon").m_Error, 2u);
  EXPECT_EQ(Get(kHKCU, kKey, u"Junction Icon").m_Data.size(), 520u);
}

TEST_F(SettingsTest, NoKeysAnywhereCreatesNothing) {
  SettingsStore store(SettingsProgram::Config);
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, 0u);
  // Starts as true, so that a store which cleared the result on failure would be noticed.
  bool isSet = true;
  EXPECT_EQ(store.GFlagBit(GF_LOGGING, &isSet, false), 2u);
  EXPECT_TRUE(isSet) << "read mode leaves out untouched when the open fails";
  EXPECT_EQ(store.GFlagBit(GF_LOGGING, nullptr, true), 2u);
  // A buffer that already holds text asks for a write. This shows that a write, like a read, fails
  // with 2 on a missing key instead of creating it.
  char16_t buffer[kRegistryTextUnits] = u"C:\\x.ico";
  EXPECT_EQ(store.TnvStringValue(u"Hardlink Icon", buffer), 2u);
  EXPECT_FALSE(std::filesystem::exists(OwnHive()));
  EXPECT_FALSE(std::filesystem::exists(MachineHive()));
}

// The same store reads twice. The first read fills the record with good values, so the second can
// show that an unreadable value leaves the earlier one in place rather than resetting it to 0.
TEST_F(SettingsTest, ValuesThatCannotBeReadLeaveTheirFields) {
  PutMarkedUser(0x0040);
  PutDword(kHKCU, kKey, u"Language", 1031);
  SettingsStore store(SettingsProgram::Config);
  store.ReadTnvSettings();
  ASSERT_EQ(store.Settings().Language, 1031u);

  // One letter and its terminator take 2 + 2 = 4 bytes, the size of a DWORD. Only a check of the
  // type can turn this value down; a check of the length would let it through.
  PutString(kHKCU, kKey, u"gFlags", u"a");  // four bytes, but text
  PutString(kHKCU, kKey, u"Language", u"1036");
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, 0x0040u);
  EXPECT_EQ(store.Settings().Language, 1031u);
}

struct FlagCase {
  const char* m_Label;
  std::uint32_t m_Stored;
  std::uint32_t m_Mask;
  bool m_Set;
  // The whole gFlags value after the write, so a change to any other bit fails the case too.
  std::uint32_t m_Expected;
};

class GFlagBitWrite : public SettingsTest, public ::testing::WithParamInterface<FlagCase> {};

// A null result pointer selects write mode, and the last argument is then the new state of the
// bit. With a pointer, as in the read calls of other tests, the bit is only reported.
TEST_P(GFlagBitWrite, ChangesOnlyTheOneBit) {
  const FlagCase& c = GetParam();
  PutDword(kHKCU, kKey, u"gFlags", c.m_Stored);
  SettingsStore store(SettingsProgram::Config);
  EXPECT_EQ(store.GFlagBit(c.m_Mask, nullptr, c.m_Set), 0u);
  EXPECT_EQ(Get(kHKCU, kKey, u"gFlags").Dword(), c.m_Expected);
}

// Clearing takes 0x3001 to 0x1001, removing 0x2000 alone; setting takes it to 0x3009, adding
// 0x0008 alone. The last two rows repeat a state already reached, which would go wrong if the bit
// were toggled.
INSTANTIATE_TEST_SUITE_P(Bits, GFlagBitWrite,
                         ::testing::Values(FlagCase{"clear_backup", 0x3001, GF_BACKUP_MODE, false, 0x1001},
                                           FlagCase{"set_absolute", 0x3001, GF_ABSOLUTE_SYMLINKS, true, 0x3009},
                                           FlagCase{"set_already_set", 0x1000, GF_LOGGING, true, 0x1000},
                                           FlagCase{"clear_already_clear", 0x0001, GF_JUNCTION_OFF, false, 0x0001}),
                         [](const auto& p) { return std::string(p.param.m_Label); });

TEST_F(SettingsTest, GFlagBitOnAKeyWithoutGFlags) {
  // Creates the key without gFlags, so the open succeeds and only the value is missing. GFlagBit
  // then treats it as 0: the read reports a clear bit, and the write stores 0x1000.
  PutDword(kHKCU, kKey, u"Language", 1031);
  SettingsStore store(SettingsProgram::Config);
  bool isSet = true;
  EXPECT_EQ(store.GFlagBit(GF_LOGGING, &isSet, false), 0u);
  EXPECT_FALSE(isSet);
  EXPECT_EQ(Get(kHKCU, kKey, u"gFlags").m_Error, 2u) << "read mode writes nothing";

  EXPECT_EQ(store.GFlagBit(GF_LOGGING, nullptr, true), 0u);
  EXPECT_EQ(Get(kHKCU, kKey, u"gFlags").Dword(), 0x1000u);
  EXPECT_EQ(store.GFlagBit(GF_LOGGING, &isSet, false), 0u);
  EXPECT_TRUE(isSet);
}

// The root is the current user's own SID, reached through the Users hive. The write must therefore
// be visible through the current user's hive as well. The key is created first because GFlagBit
// does not create one.
TEST_F(SettingsTest, GFlagBitWorksOnTheChosenRoot) {
  const std::u16string sid = platform::CurrentUserSid();
  PutDword(kHKCU, kKey, u"gFlags", 0);
  SettingsStore store(SettingsProgram::Helper);
  store.SelectRoot(sid);
  EXPECT_EQ(store.GFlagBit(GF_LOGGING, nullptr, true), 0u);
  EXPECT_EQ(Get(kHKCU, kKey, u"gFlags").Dword(), 0x1000u);
}

struct StringCase {
  const char* m_Label;
  // Length of the path in UTF-16 units, without the terminator. It must be at least 3, the length
  // of the "C:\" prefix, or the subtraction in the test wraps around.
  std::size_t m_Units;
};

class TnvStringValueWrite : public SettingsTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(TnvStringValueWrite, StoresTheWholeStringWithItsTerminator) {
  PutDword(kHKCU, kKey, u"gFlags", 0);
  const std::u16string path = u"C:\\" + std::u16string(GetParam().m_Units - 3, u'p');
  // The zero fill supplies the terminator, as the copy writes only the units of the path itself.
  char16_t buffer[kRegistryTextUnits] = {};
  std::copy(path.begin(), path.end(), buffer);
  SettingsStore store(SettingsProgram::Config);
  EXPECT_EQ(store.TnvStringValue(u"Hardlink Icon", buffer), 0u);
  const Stored stored = Get(kHKCU, kKey, u"Hardlink Icon");
  EXPECT_EQ(stored.m_Type, platform::kRegSz);
  EXPECT_EQ(stored.m_Data.size(), (GetParam().m_Units + 1) * 2);

  // An empty buffer asks for a read, so the same call now fetches what it stored. The lower-case
  // name shows that value names match without regard to case.
  char16_t readBack[kRegistryTextUnits] = {};
  EXPECT_EQ(store.TnvStringValue(u"hardlink icon", readBack), 0u);
  EXPECT_EQ(std::u16string(readBack), path);
}

// With the terminator the stored sizes are 22, 402 and 520 bytes. The last is the same size as the
// longest icon path that the migration copies.
INSTANTIATE_TEST_SUITE_P(Lengths, TnvStringValueWrite,
                         ::testing::Values(StringCase{"ten", 10}, StringCase{"two_hundred", 200},
                                           StringCase{"longest_that_reads_back", 259}),
                         [](const auto& p) { return std::string(p.param.m_Label); });

// A text that is too long and a value that is missing both return 0 and leave the buffer empty. A
// caller has to look at the first unit, not the result, to know whether it got a text.
TEST_F(SettingsTest, TnvStringValueReadLeavesTheBufferEmptyWhenNothingFits) {
  PutDword(kHKCU, kKey, u"gFlags", 0);
  PutString(kHKCU, kKey, u"Junction Icon", std::u16string(300, u'j'));
  SettingsStore store(SettingsProgram::Config);
  char16_t buffer[kRegistryTextUnits] = {};
  EXPECT_EQ(store.TnvStringValue(u"Junction Icon", buffer), 0u);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(store.TnvStringValue(u"Missing Icon", buffer), 0u);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(SettingsTest, TnvStringValueAlwaysUsesTheCurrentUsersKey) {
  PutDword(kHKCU, kKey, u"gFlags", 0);
  SettingsStore store(SettingsProgram::Config);
  // If the call followed the selected root, it would fail here, as this user has no loaded hive.
  // The text instead lands in the current user's key: 8 units and the terminator make 18 bytes.
  store.SelectRoot(kPlaceholderSid);
  char16_t buffer[kRegistryTextUnits] = u"C:\\j.ico";
  EXPECT_EQ(store.TnvStringValue(u"Junction Icon", buffer), 0u);
  EXPECT_EQ(Get(kHKCU, kKey, u"Junction Icon").m_Data.size(), 18u);
}

// A SID is joined to the program's key with a backslash and looked up under Users. An empty SID
// goes back to the current user and the plain key.
TEST_F(SettingsTest, SelectRootBuildsTheSubKey) {
  SettingsStore store(SettingsProgram::Helper);
  store.SelectRoot(u"S-1-22-1-1000");
  EXPECT_EQ(store.Root().m_Hive, RegistryHive::Users);
  EXPECT_EQ(store.Root().m_SubKey, u"S-1-22-1-1000\\Software\\Tarnvell");

  // The joined path is cut at 259 units. A token of 300 units fills that alone, so nothing of the
  // program's key is left in the result.
  const std::u16string longToken(300, u'7');
  store.SelectRoot(longToken);
  EXPECT_EQ(store.Root().m_SubKey, longToken.substr(0, 259));

  store.SelectRoot(u"");
  EXPECT_EQ(store.Root().m_Hive, RegistryHive::CurrentUser);
  EXPECT_EQ(store.Root().m_SubKey, u"Software\\Tarnvell");
}

// The first read fills the record from the current user. The second cannot open the placeholder's
// hive, so it must neither fall back to the machine's 0x2000 and 1031 nor create a hive file for
// that user.
TEST_F(SettingsTest, AnUnloadedUserKeepsThePreviousRecord) {
  PutMachineDefaults(RegistryView::Default, 0x2000, 1031);
  PutMarkedUser(0x1000);
  PutDword(kHKCU, kKey, u"Language", 1036);
  SettingsStore store(SettingsProgram::Helper);
  store.ReadTnvSettings();
  ASSERT_EQ(store.Settings().gFlags, 0x1000u);

  store.SelectRoot(kPlaceholderSid);
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, 0x1000u);
  EXPECT_EQ(store.Settings().Language, 1036u);
  EXPECT_FALSE(std::filesystem::exists(UserHive(std::u16string(kPlaceholderSid))));
}

TEST_F(SettingsTest, AUserNamedBySidIsMigratedInThatUsersHive) {
  PutMachineDefaults(RegistryView::Default, 0x2000, 1031);
  const std::u16string sid = u"S-1-5-21-7-7-7-1001";
  std::filesystem::create_directories(m_Dir / "users");
  // An empty file is enough for the hive to count as loaded; without it the store would treat this
  // SID like the placeholder. The folder has to exist before the file can be written.
  WriteBytes(UserHive(sid), "");  // a hive that is loaded
  SettingsStore store(SettingsProgram::Helper);
  store.SelectRoot(sid);
  store.ReadTnvSettings();
  EXPECT_EQ(store.Settings().gFlags, 0x2000u);
  // Looks under Users with the SID in the path, the same place SelectRoot points to.
  EXPECT_EQ(Get(RegistryHive::Users, sid + u"\\Software\\Tarnvell", u"InstalledVersion").Dword(), 3924u);
  EXPECT_FALSE(KeyExists(kHKCU, kKey)) << "the current user's hive is not touched";
}

struct TraceRecord {
  std::string m_Format;
  std::string m_Operation;
  std::uint32_t m_Root = 0;
  std::u16string m_Key;
  int m_Calls = 0;
};
// Outlives each test, so a test that uses it has to reset it first.
TraceRecord g_Trace;

void RecordTrace(const char* format, std::va_list args) {
  g_Trace.m_Format = format;
  g_Trace.m_Operation = va_arg(args, const char*);
  g_Trace.m_Root = va_arg(args, std::uint32_t);
  g_Trace.m_Key = va_arg(args, const char16_t*);
  ++g_Trace.m_Calls;
}

TEST_F(SettingsTest, ReadHandsItsRootToTheTraceHook) {
  g_Trace = {};
  TnvTrace("nothing installed: %d", 1);  // discarded
  SetTnvTraceSink(&RecordTrace);
  SettingsStore store(SettingsProgram::Helper);
  store.SelectRoot(u"S-1-22-1-1000");
  store.ReadTnvSettings();
  SetTnvTraceSink(nullptr);
  EXPECT_EQ(g_Trace.m_Calls, 1);
  EXPECT_EQ(g_Trace.m_Format, "%S: %08x, %s");
  EXPECT_EQ(g_Trace.m_Operation, "TnvSettings::ReadTnvSettings");
  // The predefined value of HKEY_USERS, which selecting a root by SID leads to.
  EXPECT_EQ(g_Trace.m_Root, 0x80000003u);
  EXPECT_EQ(g_Trace.m_Key, u"S-1-22-1-1000\\Software\\Tarnvell");
}

}  // namespace
}  // namespace tnv::test
