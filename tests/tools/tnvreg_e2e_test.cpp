// tnvreg run as a user runs it, on a private store below a temporary folder;
// what it wrote is checked through the store's own key operations.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/user_identity.h"
#include "tests/support/test_support.h"

#ifdef TNV_EXE_tnvreg

namespace tnv::test {
namespace {

using platform::RegistryAccess;
using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryView;

// Every test gets a fixture object of its own and with it a fresh m_Dir, so no test sees keys
// written by another.
class TnvregProgram : public ::testing::Test {
 protected:
  // Needed for Stored, which opens keys inside the test process. The programs that Run starts are
  // handed the same folder separately.
  void SetUp() override { ::setenv("TARNVELL_REGISTRY_DIR", m_Dir.Str().c_str(), 1); }
  void TearDown() override { ::unsetenv("TARNVELL_REGISTRY_DIR"); }

  // Takes the arguments without the program name and puts the path of tnvreg in front. An empty
  // list therefore runs the program with no arguments at all.
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), TNV_EXE_tnvreg);
    return RunProgram(args, {{"TARNVELL_REGISTRY_DIR", m_Dir.Str()}});
  }

  // Reads a value without going through tnvreg, so a fault in its output cannot hide a fault in
  // what it stored. The result is empty both when the key cannot be opened and when the value
  // cannot be read. type is set to 0 first, so a key that does not open leaves no type from an
  // earlier call.
  static std::vector<std::uint8_t> Stored(RegistryHive hive, std::u16string_view key, std::u16string_view name,
                                          std::uint32_t& type, RegistryView view = RegistryView::Default) {
    RegistryKey k;
    type = 0;
    if (platform::OpenRegistryKey(hive, key, RegistryAccess::Read, view, k) != 0) return {};
    std::vector<std::uint8_t> data(4096);
    // Goes in as the room in the buffer and comes back as the number of bytes read, to which data
    // is then cut.
    auto size = static_cast<std::uint32_t>(data.size());
    if (k.QueryValue(name, type, data.data(), size) != 0) return {};
    data.resize(size);
    return data;
  }

  TempDir m_Dir;
};

TEST_F(TnvregProgram, AddThenQueryShowsTheKeyAsRegExeDoes) {
  EXPECT_EQ(Run({"add", "HKLM\\Software\\Tarnvell", "/v", "gFlags", "/t", "REG_DWORD", "/d", "0x2000"}).m_ExitCode, 0);
  EXPECT_EQ(Run({"add", "HKLM\\Software\\Tarnvell", "/v", "Language", "/t", "REG_DWORD", "/d", "1031"}).m_ExitCode, 0);
  const RunResult added = Run({"add", "HKLM\\Software\\Tarnvell", "/v", "Hardlink Icon", "/d", "C:\\icons\\h.ico"});
  EXPECT_EQ(added.m_ExitCode, 0);
  EXPECT_EQ(added.m_Stdout, "The operation completed successfully.\n");
  // Without /v the command creates just the key. The query below lists it after the values, as a
  // subkey.
  EXPECT_EQ(Run({"add", "HKLM\\Software\\Tarnvell\\Sub"}).m_ExitCode, 0);

  const RunResult query = Run({"query", "hklm\\Software\\Tarnvell"});
  EXPECT_EQ(query.m_ExitCode, 0);
  // The values appear in the order they were added, not by name, and the root is written in full
  // although the query used hklm. 1031 was entered in decimal and comes out as 0x407: 4 * 256 + 7.
  EXPECT_EQ(query.m_Stdout,
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\Tarnvell\n"
            "    gFlags    REG_DWORD    0x2000\n"
            "    Language    REG_DWORD    0x407\n"
            "    Hardlink Icon    REG_SZ    C:\\icons\\h.ico\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\Tarnvell\\Sub\n");

  const RunResult one = Run({"query", "HKEY_LOCAL_MACHINE\\Software\\Tarnvell", "/v", "GFLAGS"});
  EXPECT_EQ(one.m_ExitCode, 0);
  // The name is found without regard to case but shown as it was stored, gFlags and not GFLAGS.
  EXPECT_EQ(one.m_Stdout, "\nHKEY_LOCAL_MACHINE\\Software\\Tarnvell\n    gFlags    REG_DWORD    0x2000\n\n");

  std::uint32_t type = 0;
  // C:\icons\h.ico has 14 characters; with the closing NUL that makes 15 units of two bytes, so
  // 30. No /t was given, which is why the type is REG_SZ.
  EXPECT_EQ(Stored(RegistryHive::LocalMachine, u"Software\\Tarnvell", u"Hardlink Icon", type).size(), 30u);
  EXPECT_EQ(type, platform::kRegSz);
}

TEST_F(TnvregProgram, ExistingValuesChangeOnlyWithForce) {
  ASSERT_EQ(Run({"add", "HKCU\\Software\\Tarnvell", "/v", "gFlags", "/t", "REG_DWORD", "/d", "1"}).m_ExitCode, 0);
  // GFlags differs from the stored name in case only and still counts as the existing value, so
  // the command is refused instead of creating a second one.
  const RunResult refused = Run({"add", "HKCU\\Software\\Tarnvell", "/v", "GFlags", "/t", "REG_DWORD", "/d", "2"});
  EXPECT_EQ(refused.m_ExitCode, 1);
  EXPECT_NE(refused.m_Stderr.find("/f"), std::string::npos) << refused.m_Stderr;
  std::uint32_t type = 0;
  // An exit code of 1 alone would not show that the old data survived, so the stored bytes are
  // compared as well.
  EXPECT_EQ(Stored(RegistryHive::CurrentUser, u"Software\\Tarnvell", u"gFlags", type),
            (std::vector<std::uint8_t>{1, 0, 0, 0}));

  EXPECT_EQ(Run({"add", "HKCU\\Software\\Tarnvell", "/v", "gFlags", "/t", "REG_DWORD", "/d", "2", "/f"}).m_ExitCode,
            0);
  EXPECT_EQ(Stored(RegistryHive::CurrentUser, u"Software\\Tarnvell", u"gFlags", type),
            (std::vector<std::uint8_t>{2, 0, 0, 0}));

  const RunResult unforcedDelete = Run({"delete", "HKCU\\Software\\Tarnvell", "/v", "gFlags"});
  EXPECT_EQ(unforcedDelete.m_ExitCode, 1);
  EXPECT_NE(unforcedDelete.m_Stderr.find("/f"), std::string::npos);
  EXPECT_EQ(Stored(RegistryHive::CurrentUser, u"Software\\Tarnvell", u"gFlags", type).size(), 4u);

  EXPECT_EQ(Run({"delete", "HKCU\\Software\\Tarnvell", "/v", "gFlags", "/f"}).m_ExitCode, 0);
  EXPECT_TRUE(Stored(RegistryHive::CurrentUser, u"Software\\Tarnvell", u"gFlags", type).empty());
  // /f skips the refusal but does not turn a missing value into a success: deleting it a second
  // time is an error.
  const RunResult again = Run({"delete", "HKCU\\Software\\Tarnvell", "/v", "gFlags", "/f"});
  EXPECT_EQ(again.m_ExitCode, 1);
  EXPECT_EQ(again.m_Stderr, "ERROR: The system was unable to find the specified registry key or value.\n");
}

TEST_F(TnvregProgram, DeletingAKeyTakesEverythingBelowIt) {
  // A single add creates the whole chain of keys, so the delete below meets a key that has subkeys
  // and a value two levels down.
  ASSERT_EQ(Run({"add", "HKCU\\Software\\Tarnvell\\A\\B", "/v", "x", "/d", "y"}).m_ExitCode, 0);
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\Tarnvell"}).m_ExitCode, 1);
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\Tarnvell", "/f"}).m_ExitCode, 0);
  RegistryKey key;
  // 2 is the Win32 code for "not found". The parent key Software, created on the way by the add,
  // must still open: the delete goes downwards from the named key and leaves what is above it.
  EXPECT_EQ(platform::OpenRegistryKey(RegistryHive::CurrentUser, u"Software\\Tarnvell", RegistryAccess::Read,
                                      RegistryView::Default, key),
            2u);
  EXPECT_EQ(platform::OpenRegistryKey(RegistryHive::CurrentUser, u"Software", RegistryAccess::Read,
                                      RegistryView::Default, key),
            0u);
  // A root cannot be deleted, not even with /f.
  EXPECT_EQ(Run({"delete", "HKCU", "/f"}).m_ExitCode, 1);
}

TEST_F(TnvregProgram, ThirtyTwoBitViewAndUserHives) {
  ASSERT_EQ(Run({"add", "HKLM\\Software\\Tarnvell", "/v", "gFlags", "/t", "REG_DWORD", "/d", "8", "/reg:32"}).m_ExitCode,
            0);
  std::uint32_t type = 0;
  // The 32-bit view keeps HKLM\Software\Tarnvell below Wow6432Node, so the default view finds the
  // value under that longer path and does not see it under the short one.
  EXPECT_EQ(Stored(RegistryHive::LocalMachine, u"Software\\Wow6432Node\\Tarnvell", u"gFlags", type).size(), 4u);
  EXPECT_EQ(Run({"query", "HKLM\\Software\\Tarnvell"}).m_ExitCode, 1) << "not in the default view";

  // The user's own SID below HKU names the same keys as HKCU: the value is written through one and
  // read through the other. 1036 is 0x040C, stored with the low byte first as 0C 04.
  const std::string own = U8(platform::CurrentUserSid());
  ASSERT_EQ(Run({"add", "HKU\\" + own + "\\Software\\Tarnvell", "/v", "Language", "/t", "REG_DWORD", "/d", "1036"})
                .m_ExitCode,
            0);
  EXPECT_EQ(Stored(RegistryHive::CurrentUser, u"Software\\Tarnvell", u"Language", type),
            (std::vector<std::uint8_t>{0x0C, 0x04, 0, 0}));

  const RunResult notLoaded =
      Run({"add", "HKU\\S-0-0-00-0000000000-0000000000-0000000000-0000\\Software\\Tarnvell", "/v", "x", "/d", "y"});
  EXPECT_EQ(notLoaded.m_ExitCode, 1);
  // The failed add must not leave a database file behind for a user whose hive is not there.
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "users" / "S-0-0-00-0000000000-0000000000-0000000000-0000.db"));
}

TEST_F(TnvregProgram, ErrorsExitWithOneAndAMessage) {
  const RunResult missing = Run({"query", "HKCU\\Software\\Nothing"});
  EXPECT_EQ(missing.m_ExitCode, 1);
  EXPECT_EQ(missing.m_Stdout, "");
  EXPECT_EQ(missing.m_Stderr, "ERROR: The system was unable to find the specified registry key or value.\n");

  const RunResult badRoot = Run({"query", "HKCR\\x"});
  EXPECT_EQ(badRoot.m_ExitCode, 1);
  EXPECT_NE(badRoot.m_Stderr.find("Invalid key name"), std::string::npos);

  // The data is parsed before the store is written to, so a bad number leaves no trace on disk.
  // The two queries above must not have created the users folder either.
  const RunResult badData = Run({"add", "HKCU\\Software\\Tarnvell", "/v", "a", "/t", "REG_DWORD", "/d", "0xG"});
  EXPECT_EQ(badData.m_ExitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "users")) << "nothing is created for a refused command";

  const RunResult noArgs = Run({});
  EXPECT_EQ(noArgs.m_ExitCode, 1);
  EXPECT_NE(noArgs.m_Stderr.find("tnvreg --help"), std::string::npos);

  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.m_ExitCode, 0);
  EXPECT_NE(help.m_Stdout.find("TARNVELL_REGISTRY_DIR"), std::string::npos);
}

TEST_F(TnvregProgram, ADamagedStoreOrAnUnusableFolderIsSaidSo) {
  ASSERT_EQ(Run({"add", "HKLM\\Software\\Tarnvell", "/v", "gFlags", "/t", "REG_DWORD", "/d", "1"}).m_ExitCode, 0);
  // Damage every page after the first (the schema stays readable).
  std::string bytes = ReadBytes(m_Dir / "machine.db");
  // Guards the damage loop: with a file of a single page it would change nothing, and the checks
  // below would fail for the wrong reason.
  ASSERT_GT(bytes.size(), 4096u);
  for (std::size_t i = 4096 + 8; i < bytes.size(); ++i) bytes[i] = '\xa5';
  WriteBytes(m_Dir / "machine.db", bytes);
  // One reading and one writing command. The add carries /f, so it cannot stop early at the
  // question of an existing value, and force must not override the damage.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"query", "HKLM\\Software\\Tarnvell"},
        std::vector<std::string>{"add", "HKLM\\Software\\Tarnvell", "/v", "x", "/t", "REG_DWORD", "/d", "1", "/f"}}) {
    const RunResult run = Run(args);
    EXPECT_EQ(run.m_ExitCode, 1) << args[0];
    EXPECT_EQ(run.m_Stderr, "ERROR: The settings database is corrupt.\n") << args[0];
  }
  // Comparing the whole file shows that neither command tried to repair, replace or extend the
  // damaged store.
  EXPECT_EQ(ReadBytes(m_Dir / "machine.db"), bytes);

  const std::string file = (m_Dir / "machine.db").string();
  const RunResult onAFile = RunProgram({TNV_EXE_tnvreg, "query", "HKCU\\Software"}, {{"TARNVELL_REGISTRY_DIR", file}});
  EXPECT_EQ(onAFile.m_ExitCode, 1);
  EXPECT_EQ(onAFile.m_Stderr, "ERROR: TARNVELL_REGISTRY_DIR names " + file + ", which is not a folder.\n");
  // Two levels are absent here, and the message blames the parent, not the store folder itself.
  const std::string orphan = (m_Dir / "missing" / "store").string();
  const RunResult noParent = RunProgram({TNV_EXE_tnvreg, "add", "HKCU\\Software\\Tarnvell", "/v", "a", "/t",
                                         "REG_DWORD", "/d", "1"},
                                        {{"TARNVELL_REGISTRY_DIR", orphan}});
  EXPECT_EQ(noParent.m_ExitCode, 1);
  EXPECT_EQ(noParent.m_Stderr, "ERROR: TARNVELL_REGISTRY_DIR names " + orphan + ", whose parent folder does not exist.\n");
}

TEST_F(TnvregProgram, ManyRunsInParallelLoseNothing) {
  constexpr int kWriters = 6;
  constexpr int kValuesEach = 8;
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the vector is not resized while they run, so no lock
  // is needed. The main thread reads it after the joins.
  std::vector<int> failures(kWriters, 0);
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while the threads run. The other names
    // are captured by reference, which holds because the threads are joined before the function
    // returns.
    threads.emplace_back([&, w] {
      for (int i = 0; i < kValuesEach; ++i) {
        const std::string name = Numbered(Numbered("w", w) + "_", i);
        // Each add is a separate process, so 6 * 8 = 48 runs compete for one store, and for the
        // creation of the key at the start. The number encodes its writer: writer 3, value 5
        // stores 305, so data landing under a wrong name would show.
        const RunResult r = RunProgram({TNV_EXE_tnvreg, "add", "HKCU\\Software\\Tarnvell", "/v", name, "/t",
                                        "REG_DWORD", "/d", std::to_string(w * 100 + i)},
                                       {{"TARNVELL_REGISTRY_DIR", m_Dir.Str()}});
        if (r.m_ExitCode != 0) ++failures[w];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      std::uint32_t type = 0;
      const std::u16string name = U16(Numbered(Numbered("w", w) + "_", i));
      const auto data = Stored(RegistryHive::CurrentUser, u"Software\\Tarnvell", name, type);
      ASSERT_EQ(data.size(), 4u) << U8(name);
      // Two bytes are enough, as the largest number is 5 * 100 + 7 = 507. For 305, or 0x131, the
      // bytes 31 01 give 0x31 | 0x01 << 8; the shift binds tighter than the |.
      EXPECT_EQ(data[0] | data[1] << 8, w * 100 + i);
    }
  }
}

}  // namespace
}  // namespace tnv::test

#endif  // TNV_EXE_tnvreg
