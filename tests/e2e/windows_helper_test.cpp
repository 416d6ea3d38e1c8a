// The Windows helper run as its writers run it, under Wine in CI: the
// argument-file envelope and exit codes, hard links with their 183 and 17
// results, and the settings migration against the system's own registry.
// Results are checked with the system's calls, not with the code under test.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/wine.h"

#ifdef TNV_EXE_TnvUacHelper

namespace tnv {
namespace {

namespace fs = std::filesystem;

// The user line of a writer that cannot name the user: the helper's own user.
constexpr const char* kPlaceholderUser = "S-0-0-00-0000000000-0000000000-0000000000-0000";

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string WindowsRecord(char letter, const fs::path& path1, const fs::path& path2) {
  return std::string("-") + letter + " \"" + Utf8(path1) + "\" \"" + Utf8(path2) + "\"\n" + kPlaceholderUser + "\n";
}

struct Identity {
  DWORD m_Volume = 0;
  std::uint64_t m_Index = 0;
  DWORD m_Links = 0;
};

Identity IdentityOf(const fs::path& path) {
  Identity out;
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  if (file == INVALID_HANDLE_VALUE) return out;
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(::GetFileInformationByHandle(file, &info));
  ::CloseHandle(file);
  out.m_Volume = info.dwVolumeSerialNumber;
  out.m_Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out.m_Links = info.nNumberOfLinks;
  return out;
}

class WindowsHelperTest : public ::testing::Test {
 protected:
  // Runs the helper on an argument file of these records; gives its exit
  // code (low 8 bits, as on Linux).
  int Run(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) text += record;
    const fs::path args = m_Dir / "uachelper.args";
    test::WriteBytes(args, test::Utf16LeBytes(text));
    return test::RunProgram({TNV_EXE_TnvUacHelper, Utf8(args)}, {{"TNV_MESSAGEBOX_ANSWER", "no"}}).m_ExitCode;
  }

  test::TempDir m_Dir;
};

TEST_F(WindowsHelperTest, WrongArgumentCountEndsWithMinusOne) {
  EXPECT_EQ(test::RunProgram({TNV_EXE_TnvUacHelper}).m_ExitCode, 255);
  EXPECT_EQ(test::RunProgram({TNV_EXE_TnvUacHelper, "a", "b"}).m_ExitCode, 255);
}

TEST_F(WindowsHelperTest, WithoutASingleItemCommandTheExitCodeIsOne) {
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(Run({WindowsRecord('z', m_Dir / "not used", m_Dir / "not used")}), 1);  // the question is answered No
  // A file that cannot be opened: the initial result code.
  EXPECT_EQ(test::RunProgram({TNV_EXE_TnvUacHelper, Utf8(m_Dir / "missing.args")}).m_ExitCode, 1);
}

TEST_F(WindowsHelperTest, TheLastSingleItemCommandGivesTheExitCode) {
  const fs::path file = m_Dir / "data.txt";
  test::WriteBytes(file, "data");
  EXPECT_EQ(Run({WindowsRecord('h', m_Dir / "missing.txt", m_Dir / "x.txt"), WindowsRecord('h', file, m_Dir / "y.txt")}), 0);
  EXPECT_EQ(Run({WindowsRecord('h', file, m_Dir / "z.txt"), WindowsRecord('h', m_Dir / "missing.txt", m_Dir / "w.txt")}), 2);
  EXPECT_TRUE(fs::exists(m_Dir / "z.txt"));
}

TEST_F(WindowsHelperTest, HardLinkIsMadeOnceAndThenAlreadyExists) {
  const fs::path file = m_Dir.Path() / L"data \u00e4.txt";  // a wide name: narrow ones are ANSI here
  test::WriteBytes(file, "data");
  EXPECT_EQ(Run({WindowsRecord('h', file, m_Dir / "hard.txt")}), 0);
  const Identity original = IdentityOf(file);
  const Identity link = IdentityOf(m_Dir / "hard.txt");
  EXPECT_EQ(original.m_Index, link.m_Index);
  EXPECT_EQ(original.m_Volume, link.m_Volume);
  EXPECT_EQ(original.m_Links, 2u);
  EXPECT_EQ(test::ReadBytes(m_Dir / "hard.txt"), "data");

  // The last record's result is the exit code: the name exists now.
  EXPECT_EQ(Run({WindowsRecord('h', file, m_Dir / "hard.txt")}), 183);
  EXPECT_EQ(IdentityOf(file).m_Links, 2u);
}

TEST_F(WindowsHelperTest, HardLinkToAMissingFileFails) {
  EXPECT_EQ(Run({WindowsRecord('h', m_Dir / "missing.txt", m_Dir / "hard.txt")}), 2);
  EXPECT_FALSE(fs::exists(m_Dir / "hard.txt"));
}

TEST_F(WindowsHelperTest, HardLinkAcrossVolumesGives17) {
  // Under Wine, drive Z: is the Linux root; its /dev/shm is a file system of
  // its own, another volume than the prefix's drive C:.
  if (!test::RunningUnderWine()) GTEST_SKIP() << "needs a second volume; Wine's Z:\\dev\\shm gives one";
  const fs::path shm = L"Z:\\dev\\shm";
  if (!fs::is_directory(shm)) GTEST_SKIP() << "no /dev/shm";
  const fs::path other = shm / ("tnvtest-" + std::to_string(::GetCurrentProcessId()));
  fs::create_directory(other);
  const fs::path file = m_Dir / "data.txt";
  test::WriteBytes(file, "data");
  EXPECT_EQ(Run({WindowsRecord('h', file, other / "hard.txt")}), 17);
  EXPECT_FALSE(fs::exists(other / "hard.txt"));
  EXPECT_EQ(IdentityOf(file).m_Links, 1u);
  std::error_code ec;
  fs::remove_all(other, ec);
}

// Command z answered No ends nothing: a stand-in (a copy of cmd.exe under the
// name explorer.exe, waiting on its input) lives on. The Yes answer is not run
// here: it would also end Wine's own desktop process (explorer.exe), which
// comes back holding the test runner's output pipes. Ending with 42 is
// checked by the backend test of TerminateProcessById.
class WindowsExplorerRestartTest : public WindowsHelperTest {
 protected:
  struct StandIn {
    PROCESS_INFORMATION m_Process{};
    HANDLE m_InputWriter = nullptr;
  };

  StandIn Start(const fs::path& image) {
    StandIn standIn;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE reader = nullptr;
    EXPECT_TRUE(::CreatePipe(&reader, &standIn.m_InputWriter, &inherit, 0));
    ::SetHandleInformation(standIn.m_InputWriter, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reader;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"explorer.exe /k";
    EXPECT_TRUE(::CreateProcessW(image.c_str(), command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                 nullptr, &startup, &standIn.m_Process));
    ::CloseHandle(reader);
    return standIn;
  }

  static DWORD WaitForEnd(StandIn& standIn) {
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(standIn.m_Process.hProcess, 10000) == WAIT_OBJECT_0)
      ::GetExitCodeProcess(standIn.m_Process.hProcess, &code);
    else
      ::TerminateProcess(standIn.m_Process.hProcess, 1);
    ::CloseHandle(standIn.m_InputWriter);
    ::CloseHandle(standIn.m_Process.hThread);
    ::CloseHandle(standIn.m_Process.hProcess);
    return code;
  }
};

TEST_F(WindowsExplorerRestartTest, NoEndsNothing) {
  if (!test::RunningUnderWine()) GTEST_SKIP() << "would end the desktop's Explorer; runs in Wine only";
  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  const fs::path image = m_Dir.Path() / L"explorer.exe";
  ASSERT_TRUE(::CopyFileW((fs::path(system) / L"cmd.exe").c_str(), image.c_str(), FALSE));
  StandIn standIn = Start(image);
  EXPECT_EQ(Run({WindowsRecord('z', m_Dir / "not used", m_Dir / "not used")}), 1);  // answered No
  EXPECT_EQ(::WaitForSingleObject(standIn.m_Process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ::TerminateProcess(standIn.m_Process.hProcess, 7);
  EXPECT_EQ(WaitForEnd(standIn), 7u);
}

// The migration writes into the machine's and the user's real registry, so it
// runs only in Wine's throwaway prefix.
class WindowsRegistryMigrationTest : public WindowsHelperTest {
 protected:
  void SetUp() override {
    if (!test::RunningUnderWine()) GTEST_SKIP() << "changes the machine's registry; runs in Wine's own prefix only";
    DeleteUserKey();
  }
  void TearDown() override {
    if (!test::RunningUnderWine()) return;
    DeleteUserKey();
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Tarnvell");
    HKEY software32 = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &software32) == 0) {
      ::RegDeleteTreeW(software32, L"Tarnvell");
      ::RegCloseKey(software32);
    }
  }
  static void DeleteUserKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarnvell"); }

  static void SetMachineDword(REGSAM view, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tarnvell", 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                nullptr, &key, nullptr),
              0);
    ASSERT_EQ(::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)), 0);
    ::RegCloseKey(key);
  }

  static bool UserDword(const wchar_t* name, DWORD& value) {
    DWORD size = sizeof(value);
    return ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Tarnvell", name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
           ERROR_SUCCESS;
  }
};

TEST_F(WindowsRegistryMigrationTest, NewUserKeyTakesTheMachineDefaultsOfBothViews) {
  SetMachineDword(0, L"gFlags", 0x1001);
  SetMachineDword(0, L"Language", 1031);
  SetMachineDword(0, L"HardlinkOverlayPrio", 5);
  // The 32-bit view is copied second and wins.
  SetMachineDword(KEY_WOW64_32KEY, L"gFlags", 0x1001);
  SetMachineDword(KEY_WOW64_32KEY, L"Language", 1033);
  SetMachineDword(KEY_WOW64_32KEY, L"HardlinkOverlayPrio", 7);

  // Any record makes the helper read the user's settings.
  Run({WindowsRecord('k', m_Dir / "no such folder", m_Dir / "unused")});

  DWORD value = 0;
  ASSERT_TRUE(UserDword(L"Language", value));
  EXPECT_EQ(value, 1033u);
  ASSERT_TRUE(UserDword(L"HardlinkOverlayPrio", value));
  EXPECT_EQ(value, 7u);
  ASSERT_TRUE(UserDword(L"gFlags", value));
  EXPECT_EQ(value, 0x1001u);
  ASSERT_TRUE(UserDword(L"InstalledVersion", value));
  EXPECT_EQ(value, 3924u);
}

TEST_F(WindowsRegistryMigrationTest, MarkedUserKeyKeepsItsFlags) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnvell", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
            0);
  const DWORD flags = 0x0002;
  const DWORD mark = 3924;
  ::RegSetValueExW(key, L"gFlags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof(flags));
  ::RegSetValueExW(key, L"InstalledVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mark), sizeof(mark));
  ::RegCloseKey(key);
  SetMachineDword(0, L"gFlags", 0x1001);

  Run({WindowsRecord('k', m_Dir / "no such folder", m_Dir / "unused")});

  DWORD value = 0;
  ASSERT_TRUE(UserDword(L"gFlags", value));
  EXPECT_EQ(value, 0x0002u);
}

}  // namespace
}  // namespace tnv

#endif  // TNV_EXE_TnvUacHelper
#endif  // _WIN32
