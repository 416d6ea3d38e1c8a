// The Linux settings store: keys, typed values, byte limits, views, user hives
// and the files behind them.
#include <pwd.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry.h"
#include "platform/user_identity.h"
#include "tests/settings/registry_test_env.h"
#include "tests/support/case_name.h"

namespace tnv::test {
namespace {

using platform::CreateRegistryKey;
using platform::DeleteRegistryKeyTree;
using platform::OpenRegistryKey;
using platform::RegistryAccess;
using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryView;

constexpr RegistryHive kHKU = RegistryHive::Users;

using RegistryStore = RegistryTestEnv;

TEST_F(RegistryStore, ValuesRoundTripWithTheirTypesAndSizes) {
  // The number is stored low byte first: 0x3001 reads back as 01 30 00 00.
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 0x3001);
  PutString(kHKCU, u"Software\\Tarnvell", u"Hardlink Icon", u"C:\\i.ico");
  PutString(kHKCU, u"Software\\Tarnvell", u"Empty", u"");

  const Stored flags = Get(kHKCU, u"Software\\Tarnvell", u"gFlags");
  ASSERT_EQ(flags.m_Error, 0u);
  EXPECT_EQ(flags.m_Type, platform::kRegDword);
  EXPECT_EQ(flags.m_Data, (std::vector<std::uint8_t>{0x01, 0x30, 0, 0}));

  const Stored icon = Get(kHKCU, u"Software\\Tarnvell", u"Hardlink Icon");
  ASSERT_EQ(icon.m_Error, 0u);
  EXPECT_EQ(icon.m_Type, platform::kRegSz);
  // The size includes the terminator: 8 characters make 16 bytes, plus 2. The zeros come from the
  // count constructor because a "\0" literal would end at its first byte and add nothing.
  const std::string expected = Utf16LeBytes("C:\\i.ico") + std::string(2, '\0');
  EXPECT_EQ(std::string(icon.m_Data.begin(), icon.m_Data.end()), expected);

  const Stored empty = Get(kHKCU, u"Software\\Tarnvell", u"Empty");
  EXPECT_EQ(empty.m_Data, (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(RegistryStore, ByteLimitTooSmallGivesMoreDataAndTheSizeNeeded) {
  // 4 characters of 2 bytes and a 2-byte terminator, so the 8-byte buffer below is one character
  // short.
  PutString(kHKCU, u"Software\\Tarnvell", u"Text", u"abcd");  // 10 bytes
  RegistryKey key;
  ASSERT_EQ(OpenRegistryKey(kHKCU, u"Software\\Tarnvell", RegistryAccess::Read, RegistryView::Default, key), 0u);
  std::uint8_t buffer[8];
  // The pattern occurs nowhere in the stored bytes, so even a partial copy into the buffer would
  // show.
  std::fill(std::begin(buffer), std::end(buffer), 0xAA);
  std::uint32_t type = 0;
  std::uint32_t size = sizeof buffer;
  // size goes in as the buffer's capacity and comes back as the length needed, 8 in and 10 out, so
  // a caller can allocate and ask again.
  EXPECT_EQ(key.QueryValue(u"Text", type, buffer, size), kErrMoreData);
  EXPECT_EQ(size, 10u);
  EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](std::uint8_t b) { return b == 0xAA; }))
      << "the buffer stays untouched";

  std::uint8_t exact[10];
  size = sizeof exact;
  // The limit is inclusive: a buffer of exactly the needed size is enough.
  EXPECT_EQ(key.QueryValue(u"Text", type, exact, size), 0u);
  EXPECT_EQ(size, 10u);
}

TEST_F(RegistryStore, MissingThingsAreErrorTwoAndOpeningCreatesNothing) {
  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(kHKLM, u"Software\\Tarnvell", RegistryAccess::Read, RegistryView::Default, key), 2u);
  // Write access makes no difference: only CreateRegistryKey makes a missing key, never an
  // opening.
  EXPECT_EQ(OpenRegistryKey(kHKCU, u"Software\\Tarnvell", RegistryAccess::ReadWrite, RegistryView::Default, key),
            2u);
  // Checked before the first PutDword below, which makes the user's hive file.
  EXPECT_FALSE(std::filesystem::exists(MachineHive()));
  EXPECT_FALSE(std::filesystem::exists(OwnHive()));

  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 1);
  // The hive exists from here on, so the same code 2 now stands for a missing key, then for a
  // missing value in a key that exists.
  EXPECT_EQ(OpenRegistryKey(kHKCU, u"Software\\Other", RegistryAccess::Read, RegistryView::Default, key), 2u);
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"Language").m_Error, 2u);
}

TEST_F(RegistryStore, ReadOnlyKeyRefusesWrites) {
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 1);
  RegistryKey key;
  ASSERT_EQ(OpenRegistryKey(kHKCU, u"Software\\Tarnvell", RegistryAccess::Read, RegistryView::Default, key), 0u);
  // The access asked for at opening decides, not the file's permissions: the same process has just
  // written this value.
  EXPECT_EQ(key.SetDwordValue(u"gFlags", 2), kErrAccessDenied);
  EXPECT_EQ(key.SetStringValue(u"x", u"y"), kErrAccessDenied);
  EXPECT_EQ(key.DeleteValue(u"gFlags"), kErrAccessDenied);
  // Read back through the store, so a call that reported the refusal but wrote all the same would
  // be caught.
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"gFlags").Dword(), 1u);
}

TEST_F(RegistryStore, KeyPathsAndValueNamesIgnoreCaseAndKeepTheirOwn) {
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 1);
  PutDword(kHKCU, u"Software\\Tarnvell", u"Language", 1031);
  PutDword(kHKCU, u"SOFTWARE\\tarnVELL", u"GFLAGS", 7);  // the same key and value

  RegistryKey key;
  ASSERT_EQ(OpenRegistryKey(kHKCU, u"software\\TARNVELL", RegistryAccess::Read, RegistryView::Default, key), 0u);
  std::vector<platform::RegistryValue> values;
  ASSERT_EQ(key.EnumerateValues(values), 0u);
  // Three writes leave two values, because the third one hit gFlags under another spelling.
  ASSERT_EQ(values.size(), 2u);
  // The overwrite has to change the data in place. Removing the value and adding it again could
  // list it after Language and under the name GFLAGS.
  EXPECT_EQ(values[0].m_Name, u"gFlags") << "stored case and place are kept on overwrite";
  EXPECT_EQ(values[0].m_Data, (std::vector<std::uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(values[1].m_Name, u"Language");

  RegistryKey root;
  ASSERT_EQ(OpenRegistryKey(kHKCU, u"", RegistryAccess::Read, RegistryView::Default, root), 0u);
  std::vector<std::u16string> subKeys;
  ASSERT_EQ(root.EnumerateSubKeys(subKeys), 0u);
  EXPECT_EQ(subKeys, std::vector<std::u16string>{u"Software"});

  // Letters beyond ASCII fold too, as in the registry: one name.
  PutDword(kHKCU, u"Software\\Tarnvell", u"\u00C4", 1);
  PutDword(kHKCU, u"Software\\Tarnvell", u"\u00E4", 2);
  // Both spellings give the 2 written last; with two separate values the first would still be 1.
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"\u00C4").Dword(), 2u);
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"\u00E4").Dword(), 2u);
}

TEST_F(RegistryStore, SubKeysListWithoutRegardToCase) {
  // Made out of order on purpose. Comparing plain units would list Alpha, Delta, beta, gamma, as
  // capitals come before small letters; the expected list has beta ahead of Delta.
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"Delta"}) {
    RegistryKey key;
    // Software doesn't exist on the first pass; the create makes the missing parent along with the
    // key.
    ASSERT_EQ(CreateRegistryKey(kHKCU, std::u16string(u"Software\\") + name, RegistryView::Default, key), 0u);
  }
  RegistryKey software;
  ASSERT_EQ(OpenRegistryKey(kHKCU, u"Software", RegistryAccess::Read, RegistryView::Default, software), 0u);
  std::vector<std::u16string> names;
  ASSERT_EQ(software.EnumerateSubKeys(names), 0u);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"Delta", u"gamma"}));
}

TEST_F(RegistryStore, NamesWithEscapedBytesRoundTrip) {
  // The byte E9 is followed by a space instead of a continuation byte, so it isn't valid UTF-8 and
  // must survive as an escape. The last four bytes are U+1F600, which takes two UTF-16 units, D83D
  // DE00.
  const std::u16string name = U16("caf\xE9 \xF0\x9F\x98\x80");  // an invalid byte and an astral character
  PutString(kHKCU, u"Software\\Tarnvell", name, name);
  RegistryKey key;
  ASSERT_EQ(OpenRegistryKey(kHKCU, u"Software\\Tarnvell", RegistryAccess::Read, RegistryView::Default, key), 0u);
  std::vector<platform::RegistryValue> values;
  ASSERT_EQ(key.EnumerateValues(values), 0u);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].m_Name, name);
}

// m_Label becomes part of the test's name, so it may hold only letters, digits and underscores,
// and must be unique in the list.
struct BadPathCase {
  const char* m_Label;
  std::u16string m_Path;
  std::uint32_t m_Error;
};

class RegistryKeyPaths : public RegistryTestEnv, public ::testing::WithParamInterface<BadPathCase> {};

TEST_P(RegistryKeyPaths, AreRefusedWithTheSystemsCode) {
  RegistryKey key;
  EXPECT_EQ(CreateRegistryKey(kHKCU, GetParam().m_Path, RegistryView::Default, key), GetParam().m_Error);
}

INSTANTIATE_TEST_SUITE_P(
    Bad, RegistryKeyPaths,
    ::testing::Values(BadPathCase{"empty_name", u"Software\\\\Tarnvell", 161},
                      BadPathCase{"leading_backslash", u"\\Software", 161},
                      BadPathCase{"name_too_long", u"Software\\" + std::u16string(256, u'x'), 87}),
    [](const auto& p) { return std::string(p.param.m_Label); });

TEST_F(RegistryStore, TrailingBackslashNamesTheSameKey) {
  // Only one backslash at the very end is dropped; in front or doubled in the middle it is
  // refused, as the cases above show.
  PutDword(kHKCU, u"Software\\Tarnvell\\", u"gFlags", 5);
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"gFlags").Dword(), 5u);
}

TEST_F(RegistryStore, ThirtyTwoBitViewOfTheMachineIsTheWow6432NodeSubtree) {
  // The two views get different numbers, 32 and 64, so a read that lands in the wrong subtree
  // shows at once.
  PutDword(kHKLM, u"Software\\Tarnvell", u"gFlags", 32, RegistryView::Wow64_32);
  PutDword(kHKLM, u"Software\\Tarnvell", u"gFlags", 64, RegistryView::Default);
  // The default view can reach the 32-bit subtree by its full path, which proves where the first
  // write went.
  EXPECT_EQ(Get(kHKLM, u"Software\\Wow6432Node\\Tarnvell", u"gFlags").Dword(), 32u);
  EXPECT_EQ(Get(kHKLM, u"Software\\Tarnvell", u"gFlags").Dword(), 64u);
  EXPECT_EQ(Get(kHKLM, u"Software\\Tarnvell", u"gFlags", RegistryView::Wow64_32).Dword(), 32u);
  // Already redirected paths are not redirected twice.
  EXPECT_EQ(Get(kHKLM, u"Software\\Wow6432Node\\Tarnvell", u"gFlags", RegistryView::Wow64_32).Dword(), 32u);

  // A user's hive has one tree for both views.
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 1, RegistryView::Wow64_32);
  // Written through the 32-bit view and read through the default one: the redirection applies to
  // the machine hive only.
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"gFlags").Dword(), 1u);
}

TEST_F(RegistryStore, HiveFilesLiveWhereTheyShouldWithTheirModes) {
  PutDword(kHKLM, u"Software\\Tarnvell", u"gFlags", 1);
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 1);
  struct stat st {};
  // lstat doesn't follow a symbolic link, so the mode and owner are those of the entry itself. The
  // mask drops the file type but keeps the set-id and sticky bits, which must be clear too.
  ASSERT_EQ(::lstat(MachineHive().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::lstat(OwnHive().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(RegistryStore, OwnSidUnderUsersIsTheCurrentUsersHive) {
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 9);
  const std::u16string own = platform::CurrentUserSid();
  // The SID is a fixed prefix and the effective user id in decimal: user 1000 is S-1-22-1-1000.
  EXPECT_EQ(own, U16("S-1-22-1-" + std::to_string(::geteuid())));
  EXPECT_EQ(Get(kHKU, own + u"\\Software\\Tarnvell", u"gFlags").Dword(), 9u);
  std::u16string lower = own;
  // The S is the only letter in a SID, so this is the one place where its case can differ.
  lower[0] = u's';
  EXPECT_EQ(Get(kHKU, lower + u"\\Software\\Tarnvell", u"gFlags").Dword(), 9u);
}

// SIDs that name no user of this machine and have no hive: neither open nor
// create may succeed, and no file appears.
class NotLoadedSid : public RegistryTestEnv, public ::testing::WithParamInterface<std::u16string> {};

TEST_P(NotLoadedSid, CannotBeOpenedOrCreated) {
  const std::u16string path = GetParam() + u"\\Software\\Tarnvell";
  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(kHKU, path, RegistryAccess::Read, RegistryView::Default, key), 2u);
  // Create makes missing keys elsewhere, but here it must not make a hive for a SID that belongs
  // to nobody.
  EXPECT_EQ(CreateRegistryKey(kHKU, path, RegistryView::Default, key), 2u);
  EXPECT_FALSE(key.IsOpen());
  // The users folder itself may appear as long as it stays empty. The exists test has to come
  // first, since is_empty throws for a missing path.
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "users") && !std::filesystem::is_empty(m_Dir / "users"));
}

// The SID becomes the name of the hive file, so the list also holds strings with dots and slashes
// that would lead out of the users folder. S-1-22-1-01000 has a leading zero and must not pass as
// a second spelling of user 1000.
INSTANTIATE_TEST_SUITE_P(Sids, NotLoadedSid,
                         ::testing::Values(u"S-0-0-00-0000000000-0000000000-0000000000-0000",
                                           u"S-1-5-21-1-2-3-1001", u"S-1-22-1-4000000000", u"S-1-22-1-01000",
                                           u"..", u"S-1-22-1-0/../../x", u"not a sid"),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param); });

TEST_F(RegistryStore, SidWithAnExistingHiveFileIsLoaded) {
  std::filesystem::create_directories(m_Dir / "users");
  // NotLoadedSid refuses this same SID; the file lying there beforehand is all that makes the
  // difference.
  WriteBytes(m_Dir / "users" / "S-1-5-21-1-2-3-1001.db", "");
  PutDword(kHKU, u"S-1-5-21-1-2-3-1001\\Software\\Tarnvell", u"gFlags", 3);
  EXPECT_EQ(Get(kHKU, u"S-1-5-21-1-2-3-1001\\Software\\Tarnvell", u"gFlags").Dword(), 3u);
}

TEST_F(RegistryStore, UserOfThisMachineIsLoadedWithoutAHiveYet) {
  const passwd* other = nullptr;
  ::setpwent();
  // getpwent may reuse one static record for every entry, so the loop stops at the first match and
  // makes no further call while other is in use.
  while (const passwd* entry = ::getpwent()) {
    if (entry->pw_uid != ::geteuid()) {
      other = entry;
      break;
    }
  }
  if (other == nullptr) {
    ::endpwent();
    GTEST_SKIP() << "no second user in the passwd database";
  }
  // The id is copied into the SID before endpwent, after which the record other points to may no
  // longer be valid.
  const std::u16string sid = U16("S-1-22-1-" + std::to_string(other->pw_uid));
  ::endpwent();
  PutDword(kHKU, sid + u"\\Software\\Tarnvell", u"gFlags", 4);
  // The account alone was enough: the first create made the hive file.
  EXPECT_TRUE(std::filesystem::exists(UserHive(sid)));
}

TEST_F(RegistryStore, UsersNeedsASid) {
  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(kHKU, u"", RegistryAccess::Read, RegistryView::Default, key), 87u);
}

TEST_F(RegistryStore, DeletingAValueAndAKeyTree) {
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 1);
  // Two levels below the key to be deleted, so the deletion has to go down the whole tree and not
  // just to direct children.
  PutDword(kHKCU, u"Software\\Tarnvell\\Sub\\Deeper", u"x", 1);
  PutDword(kHKCU, u"Software\\Keep", u"y", 2);

  RegistryKey key;
  ASSERT_EQ(OpenRegistryKey(kHKCU, u"Software\\Tarnvell", RegistryAccess::ReadWrite, RegistryView::Default, key), 0u);
  EXPECT_EQ(key.DeleteValue(u"GFLAGS"), 0u);
  // The second attempt finds nothing, which shows that the first one, spelled in capitals, removed
  // the value itself.
  EXPECT_EQ(key.DeleteValue(u"gFlags"), 2u);
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"gFlags").m_Error, 2u);

  // key is still open on this very key; what becomes of it is checked at the end.
  EXPECT_EQ(DeleteRegistryKeyTree(kHKCU, u"software\\tarnvell", RegistryView::Default), 0u);
  EXPECT_FALSE(KeyExists(kHKCU, u"Software\\Tarnvell\\Sub\\Deeper"));
  EXPECT_FALSE(KeyExists(kHKCU, u"Software\\Tarnvell"));
  EXPECT_EQ(Get(kHKCU, u"Software\\Keep", u"y").Dword(), 2u);
  EXPECT_EQ(DeleteRegistryKeyTree(kHKCU, u"Software\\Tarnvell", RegistryView::Default), 2u);
  EXPECT_EQ(DeleteRegistryKeyTree(kHKCU, u"", RegistryView::Default), 87u);

  // The key that was open is gone for it too, and stays gone when a key of
  // the same name is made again.
  PutDword(kHKCU, u"Software\\Tarnvell", u"gFlags", 5);
  // An open key stands for the key it was opened on, not for its path. Writing through it must not
  // reach the new key, whose 5 is checked last.
  EXPECT_EQ(key.SetDwordValue(u"gFlags", 1), kErrKeyDeleted);
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // Even a query with no buffer, which could only ask for the size, reports the deletion.
  EXPECT_EQ(key.QueryValue(u"gFlags", type, nullptr, size), kErrKeyDeleted);
  EXPECT_EQ(Get(kHKCU, u"Software\\Tarnvell", u"gFlags").Dword(), 5u);
}

TEST_F(RegistryStore, ValuesAtTheHiveRootAndTheDefaultValue) {
  PutString(kHKCU, u"", u"", u"default");
  EXPECT_EQ(Get(kHKCU, u"", u"").m_Type, platform::kRegSz);
}

TEST_F(RegistryStore, AHiveThatIsNotADatabaseIsReportedSo) {
  // The length is that of a plausible database page, but the content lacks the header every SQLite
  // file begins with.
  WriteBytes(MachineHive(), std::string(4096, 'x'));
  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(kHKLM, u"Software\\Tarnvell", RegistryAccess::Read, RegistryView::Default, key),
            kErrBadDb);
  // Create reports the bad file too, instead of starting a new hive in its place.
  EXPECT_EQ(CreateRegistryKey(kHKLM, u"Software\\Tarnvell", RegistryView::Default, key), kErrBadDb);
}

TEST_F(RegistryStore, AnEmptyHiveFileReadsAsAnEmptyHive) {
  WriteBytes(MachineHive(), "");
  RegistryKey key;
  // The answer is 2 and not kErrBadDb: the file counts as a hive without keys, so only the named
  // key is missing.
  EXPECT_EQ(OpenRegistryKey(kHKLM, u"Software", RegistryAccess::Read, RegistryView::Default, key), 2u);
  ASSERT_EQ(OpenRegistryKey(kHKLM, u"", RegistryAccess::Read, RegistryView::Default, key), 0u);
  std::vector<std::u16string> names;
  EXPECT_EQ(key.EnumerateSubKeys(names), 0u);
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace tnv::test
