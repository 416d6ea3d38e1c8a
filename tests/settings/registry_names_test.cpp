// The Linux settings store compares names as the Windows registry does (each
// UTF-16 unit upper-cased), carries hives of the old ASCII-only comparison
// over on opening, refuses damaged hives and gives new hives to their users.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/upper_case.h"
#include "tests/settings/registry_test_env.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

using platform::CreateRegistryKey;
using platform::OpenRegistryKey;
using platform::RegistryAccess;
using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryValue;
using platform::RegistryView;


struct NameCase {
  const char* name;
  std::u16string written;
  std::u16string asked;
  bool same;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// Pairs of names, and whether the registry takes them for one.
const NameCase kNameCases[] = {
    {"ascii", u"Tarnvell", u"TARNVELL", true},
    {"latin1_umlaut", u"\u00c4pfel", u"\u00e4pfel", true},                   // Äpfel äpfel
    {"latin_extended_a", u"\u0141\u00f3d\u017a", u"\u0142\u00d3D\u0179", true},  // Łódź
    {"greek_with_final_sigma", u"\u03a3\u0399\u03a3\u03a5\u03a6\u039f\u03a3", u"\u03c3\u03b9\u03c3\u03c5\u03c6\u03bf\u03c2",
     true},
    {"cyrillic", u"\u0401\u0436", u"\u0451\u0416", true},                    // Ёж ёЖ
    {"fullwidth", u"\uff21", u"\uff41", true},                               // Ａ ａ
    {"sharp_s_is_not_ss", u"Stra\u00dfe", u"STRASSE", false},
    {"dotless_i_is_not_i", u"\u0131", u"I", false},
    {"long_s_is_not_s", u"\u017f", u"S", false},
    {"different_letters", u"\u00e4", u"\u00e5", false},
};

class RegistryNames : public RegistryTestEnv, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RegistryNames, KeysAndValueNamesFoldCaseAsTheRegistryDoes) {
  const NameCase& c = GetParam();
  PutDword(kHKLM, u"Software\\" + c.written, c.written, 7);
  EXPECT_EQ(KeyExists(kHKLM, u"Software\\" + c.asked), c.same);
  const Stored byAskedName = Get(kHKLM, u"Software\\" + c.written, c.asked);
  EXPECT_EQ(byAskedName.m_Error, c.same ? 0u : 2u);

  // Writing under the other spelling reaches the same key and value, which
  // keep the case they were made with.
  PutDword(kHKLM, u"Software\\" + c.asked, c.asked, 8);
  RegistryKey software;
  ASSERT_EQ(OpenRegistryKey(kHKLM, u"Software", RegistryAccess::Read, RegistryView::Default, software), 0u);
  std::vector<std::u16string> subKeys;
  ASSERT_EQ(software.EnumerateSubKeys(subKeys), 0u);
  EXPECT_EQ(subKeys.size(), c.same ? 1u : 2u);
  EXPECT_EQ(subKeys.front(), c.same ? c.written : std::min(c.written, c.asked, [](const auto& a, const auto& b) {
    return CompareNoCase(a, b) < 0;
  }));
  RegistryKey key;
  ASSERT_EQ(OpenRegistryKey(kHKLM, u"Software\\" + c.written, RegistryAccess::Read, RegistryView::Default, key), 0u);
  std::vector<RegistryValue> values;
  ASSERT_EQ(key.EnumerateValues(values), 0u);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].m_Name, c.written);
  EXPECT_EQ(Get(kHKLM, u"Software\\" + c.written, c.written).Dword(), c.same ? 8u : 7u);
}

INSTANTIATE_TEST_SUITE_P(Pairs, RegistryNames, ::testing::ValuesIn(kNameCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(UpperCaseUnit, FoldsEachUnitOnItsOwn) {
  EXPECT_EQ(UpperCaseUnit(u'a'), u'A');
  EXPECT_EQ(UpperCaseUnit(u'\u00ff'), u'\u0178');  // ÿ Ÿ
  EXPECT_EQ(UpperCaseUnit(u'\u00b5'), u'\u039c');  // micro sign, Greek capital mu
  EXPECT_EQ(UpperCaseUnit(u'\u0101'), u'\u0100');  // runs that alternate
  EXPECT_EQ(UpperCaseUnit(u'\u0100'), u'\u0100');
  EXPECT_EQ(UpperCaseUnit(u'\u00df'), u'\u00df');  // ß has no one-unit upper case
  EXPECT_EQ(UpperCaseUnit(u'\xD801'), u'\xD801');  // surrogates stay
  EXPECT_EQ(UpperCaseUnit(u'\uffe0'), u'\uffe0');
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    const auto unit = static_cast<char16_t>(c);
    EXPECT_FALSE(UpperCaseUnit(unit) < 0x80) << std::hex << static_cast<unsigned>(c);  // nothing folds onto ASCII
  }
}

// REGCASE for the test's own connection, which checks the store's indexes:
// the names as UTF-16 units, each upper-cased.
int CompareUpperCased(void*, int sizeA, const void* a, int sizeB, const void* b) {
  return CompareNoCase(U16(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(sizeA))),
                       U16(std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(sizeB))));
}

// An SQLite connection of the test's own, independent of the store.
class RawDatabase {
 public:
  explicit RawDatabase(const fs::path& file) {
    sqlite3_open(file.c_str(), &m_Db);
    sqlite3_create_collation(m_Db, "REGCASE", SQLITE_UTF8, nullptr, CompareUpperCased);
  }
  ~RawDatabase() { sqlite3_close(m_Db); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;
  int Exec(const std::string& sql) { return sqlite3_exec(m_Db, sql.c_str(), nullptr, nullptr, nullptr); }
  // The first column of the first row as text.
  std::string Text(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(m_Db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return result;
  }

 private:
  sqlite3* m_Db = nullptr;
};

using RegistryMigration = RegistryTestEnv;

TEST_F(RegistryMigration, AHiveOfTheAsciiOnlyComparisonIsCarriedOverAndItsTwinsMerged) {
  {
    // The tables as hives were made before: names compared with NOCASE.
    RawDatabase old(MachineHive());
    ASSERT_EQ(old.Exec("CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
                       " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
                       "CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
                       " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, name));"
                       "INSERT INTO keys(id, parent, name) VALUES(1, 0, 'Software'), (2, 1, '\xc3\x84pfel'),"
                       " (3, 1, '\xc3\xa4pfel'), (4, 3, 'Kern'), (5, 2, 'Kern'), (9, 1, 'Gone');"
                       "DELETE FROM keys WHERE id = 9;"
                       "INSERT INTO vals(key, name, type, data) VALUES(2, 'Farbe', 4, x'01000000'),"
                       " (3, 'Sorte', 4, x'03000000'), (3, 'farbe', 4, x'02000000'), (4, 'Gr\xc3\xb6\xc3\x9f""e', 4,"
                       " x'04000000'), (5, 'GR\xc3\x96\xc3\x9f""E', 4, x'05000000');"),
              SQLITE_OK);
  }
  // Reading finds the names with the new comparison even before carrying over.
  EXPECT_EQ(Get(kHKLM, u"Software\\\u00e4PFEL\\kern", u"gr\u00f6\u00dfe").m_Error, 0u);
  // Any writable opening carries the hive over.
  PutDword(kHKLM, u"Software\\New", u"x", 1);

  RegistryKey software;
  ASSERT_EQ(OpenRegistryKey(kHKLM, u"Software", RegistryAccess::Read, RegistryView::Default, software), 0u);
  std::vector<std::u16string> subKeys;
  ASSERT_EQ(software.EnumerateSubKeys(subKeys), 0u);
  EXPECT_EQ(subKeys, (std::vector<std::u16string>{u"New", u"\u00c4pfel"}));  // the first made keeps its name
  RegistryKey apfel;
  ASSERT_EQ(OpenRegistryKey(kHKLM, u"Software\\\u00e4pfel", RegistryAccess::Read, RegistryView::Default, apfel), 0u);
  std::vector<RegistryValue> values;
  ASSERT_EQ(apfel.EnumerateValues(values), 0u);
  ASSERT_EQ(values.size(), 2u);  // of Farbe and farbe the first written stays
  EXPECT_EQ(values[0].m_Name, u"Farbe");
  EXPECT_EQ(values[0].m_Data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(values[1].m_Name, u"Sorte");
  std::vector<std::u16string> kerne;
  ASSERT_EQ(apfel.EnumerateSubKeys(kerne), 0u);
  EXPECT_EQ(kerne, std::vector<std::u16string>{u"Kern"});  // the twins' sub keys merged in turn
  EXPECT_EQ(Get(kHKLM, u"Software\\\u00c4pfel\\Kern", u"GR\u00d6\u00dfE").Dword(), 4u);

  RawDatabase after(MachineHive());
  EXPECT_EQ(after.Text("PRAGMA user_version"), "1");
  EXPECT_EQ(after.Text("PRAGMA integrity_check"), "ok");
  // A new key never takes the id of a key deleted before the carrying over.
  EXPECT_EQ(after.Text("SELECT min(id) > 9 FROM keys WHERE name = 'New'"), "1");
}

using RegistryDamage = RegistryTestEnv;

// Writes a hive, then overwrites the middle of the values table's root page.
void DamageValuesTable(const fs::path& hive) {
  int rootPage = 0;
  int pageSize = 0;
  {
    RawDatabase db(hive);
    rootPage = std::stoi(db.Text("SELECT rootpage FROM sqlite_master WHERE name = 'vals'"));
    pageSize = std::stoi(db.Text("PRAGMA page_size"));
  }
  std::fstream file(hive, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(rootPage - 1) * pageSize + 8);
  const std::string garbage(static_cast<std::size_t>(pageSize) - 16, '\xa5');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

TEST_F(RegistryDamage, ADamagedHiveAnswersCorruptToEveryOpeningAndTakesNoWrite) {
  for (int i = 0; i < 40; ++i) PutDword(kHKLM, u"Software\\Tarnvell", u"value " + U16(std::to_string(i)), 1);
  DamageValuesTable(MachineHive());
  const std::string damaged = ReadBytes(MachineHive());

  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(kHKLM, u"Software\\Tarnvell", RegistryAccess::Read, RegistryView::Default, key),
            kErrBadDb);
  EXPECT_EQ(OpenRegistryKey(kHKLM, u"Software\\Tarnvell", RegistryAccess::ReadWrite, RegistryView::Default, key),
            kErrBadDb);
  EXPECT_EQ(CreateRegistryKey(kHKLM, u"Software\\Other", RegistryView::Default, key), kErrBadDb);
  EXPECT_EQ(platform::DeleteRegistryKeyTree(kHKLM, u"Software\\Tarnvell", RegistryView::Default), kErrBadDb);
  EXPECT_EQ(ReadBytes(MachineHive()), damaged);
}

TEST_F(RegistryDamage, AFileThatIsNoDatabaseIsCorrupt) {
  fs::create_directories(m_Dir.Path());
  WriteBytes(MachineHive(), std::string(4096, 'x'));
  RegistryKey key;
  EXPECT_EQ(OpenRegistryKey(kHKLM, u"Software", RegistryAccess::Read, RegistryView::Default, key), kErrBadDb);
  EXPECT_EQ(CreateRegistryKey(kHKLM, u"Software", RegistryView::Default, key), kErrBadDb);
}

using RegistryFolder = RegistryTestEnv;

TEST_F(RegistryFolder, AFolderThatIsAFileOrHasNoParentIsSaidSo) {
  const fs::path file = m_Dir / "a file";
  WriteBytes(file, "x");
  const fs::path orphan = m_Dir / "missing" / "registry";
  for (const auto& [folder, fault] : {std::pair{file, kErrDirectory}, std::pair{orphan, kErrPathNotFound},
                                     std::pair{file / "below", kErrDirectory}}) {
    ::setenv("TARNVELL_REGISTRY_DIR", folder.c_str(), 1);
    std::u16string named;
    EXPECT_EQ(platform::RegistryFolderFault(named), fault) << folder;
    EXPECT_EQ(U8(named), folder.string());
    RegistryKey key;
    EXPECT_EQ(CreateRegistryKey(kHKLM, u"Software", RegistryView::Default, key), fault) << folder;
  }
  EXPECT_FALSE(fs::exists(m_Dir / "missing"));
  ::setenv("TARNVELL_REGISTRY_DIR", m_Dir.Str().c_str(), 1);
  std::u16string named;
  EXPECT_EQ(platform::RegistryFolderFault(named), 0u);
}

using RegistryOwner = RegistryTestEnv;

TEST_F(RegistryOwner, AHiveRootMakesForAnotherUserBelongsToThatUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's hive";
  constexpr std::uint32_t kNobody = 65534;
  platform::UserAccount account;
  if (platform::LookupAccountBySid(u"S-1-22-1-65534", account) != 0) GTEST_SKIP() << "no user 65534 here";
  PutDword(RegistryHive::Users, u"S-1-22-1-65534\\Software\\Tarnvell", u"gFlags", 1);
  struct stat st {};
  ASSERT_EQ(::lstat(UserHive(u"S-1-22-1-65534").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, account.m_Gid);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Root's own hive stays root's.
  PutDword(RegistryHive::CurrentUser, u"Software\\Tarnvell", u"gFlags", 1);
  ASSERT_EQ(::lstat(OwnHive().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

}  // namespace
}  // namespace tnv::test
