// TnvUacHelper run as the writers run it: an argument file in a temporary
// folder, its path as the only argument, the exit code read afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/user_identity.h"
#include "tests/e2e/helper_runner.h"
#include "tests/support/test_support.h"
#include "tests/uachelper/capability_drop.h"

#ifdef TNV_EXE_TnvUacHelper

namespace tnv {
namespace {

namespace fs = std::filesystem;

using test::HelperRecord;

// Starts the helper as a separate process and judges it by its exit code, its output and the
// folders it leaves. A test builds records, WriteArgs puts them into an argument file in m_Dir,
// and Run starts the helper on that path with its settings store in the same folder. A 'k' record
// removes an empty folder, so whether the folder still exists tells whether its record ran. A 'z'
// record answered "no" leaves the exit code alone and so shows the value a run starts from.
// SetOwnSettings must come before the run it is meant to affect.
class HelperRunTest : public testing::Test {
 protected:
  std::string Sid() const { return U8(platform::CurrentUserSid()); }

  // Writes the argument file (UTF-16LE, no byte-order mark) and gives its path.
  std::string WriteArgs(const std::string& utf8) { return test::WriteArgumentFile(m_Dir.Path(), utf8).string(); }

  std::map<std::string, std::string> Environment(const std::string& answer = "") const {
    std::map<std::string, std::string> environment = test::HelperEnvironment(m_Dir.Path());
    environment["TNV_MESSAGEBOX_ANSWER"] = answer;
    return environment;
  }

  // Passes `args` on unchecked, so a test can also start the helper with no argument or with too
  // many. `answer` reaches the helper only through the environment.
  test::RunResult Run(const std::vector<std::string>& args, const std::string& answer = "") {
    std::vector<std::string> argv = {TNV_EXE_TnvUacHelper};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProgram(argv, Environment(answer));
  }

  // Missing parents are made too, so "full/inside" gives a folder that is not empty in one call.
  fs::path MakeDir(const std::string& name) {
    fs::create_directories(m_Dir / name);
    return m_Dir / name;
  }

  // The user's settings, written the way the configuration program stores them.
  void SetOwnSettings(std::uint32_t gFlags, std::uint32_t language) {
    ::setenv("TARNVELL_REGISTRY_DIR", (m_Dir / "registry").c_str(), 1);
    // The variable set above names the same folder that HelperEnvironment gives the helper; with
    // another path the helper would not see these values.
    platform::RegistryKey key;
    ASSERT_EQ(platform::CreateRegistryKey(platform::RegistryHive::CurrentUser, u"Software\\Tarnvell",
                                          platform::RegistryView::Default, key),
              0u);
    ASSERT_EQ(key.SetDwordValue(u"gFlags", gFlags), 0u);
    ASSERT_EQ(key.SetDwordValue(u"Language", language), 0u);
    ASSERT_EQ(key.SetDwordValue(u"InstalledVersion", 3924), 0u);
    key.Close();
    ::unsetenv("TARNVELL_REGISTRY_DIR");
  }

  // WriteArgs uses one fixed file name in this folder, so a second call in a test replaces the
  // first file. Each run must be over before the next file is written.
  test::TempDir m_Dir;
};

TEST_F(HelperRunTest, RemovesTheDirectoryAndOnlyReadsTheArgumentFile) {
  const fs::path dir = MakeDir("a b,c \xc3\xa4");
  const std::string args = WriteArgs(HelperRecord('k', dir.string(), "not used", Sid()));
  const std::string before = test::ReadBytes(args);
  // The time is compared as well as the bytes, because writing the same content back would leave
  // the bytes equal.
  const auto written = fs::last_write_time(args);
  EXPECT_EQ(Run({args}).m_ExitCode, 0);
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(test::ReadBytes(args), before);
  EXPECT_EQ(fs::last_write_time(args), written);
}

TEST_F(HelperRunTest, OnlyARestartRecordAnsweredNoEndsWithOne) {
  const std::string args = WriteArgs(HelperRecord('z', "not used", "not used", Sid()));
  for (const std::string answer : {"no", ""}) {  // scripted, and with no terminal to ask
    const auto result = Run({args}, answer);
    EXPECT_EQ(result.m_ExitCode, 1) << answer;
    EXPECT_NE(result.m_Stderr.find("To apply your changes Explorer.exe must be restarted"), std::string::npos);
  }
}

// The file passed is sound, so only the argument count can keep its folder from being removed.
TEST_F(HelperRunTest, WrongArgumentCountEndsWith255AndRunsNothing) {
  const fs::path dir = MakeDir("kept");
  const std::string args = WriteArgs(HelperRecord('k', dir.string(), "not used", Sid()));
  EXPECT_EQ(Run({}).m_ExitCode, 255);
  EXPECT_EQ(Run({args, args}).m_ExitCode, 255);
  EXPECT_TRUE(fs::exists(dir));
}

TEST_F(HelperRunTest, HelpPrintsTheUsageAndEndsWithZero) {
  const auto result = Run({"--help"});
  EXPECT_EQ(result.m_ExitCode, 0);
  EXPECT_EQ(result.m_Stdout.rfind("Usage: TnvUacHelper ARGUMENT-FILE\n", 0), 0u) << result.m_Stdout;
  EXPECT_EQ(result.m_Stderr, "");
}

TEST_F(HelperRunTest, MissingArgumentFileEndsWithOne) {
  EXPECT_EQ(Run({(m_Dir / "absent.args").string()}).m_ExitCode, 1);
}

// The same failing record stands first in one run and last in the other: failure then success
// gives 0, success then failure gives 145. A run that kept the first or the worst result would
// fail one of the two.
TEST_F(HelperRunTest, ExitCodeIsTheLastSingleItemResult) {
  const fs::path full = MakeDir("full/inside").parent_path();
  const fs::path first = MakeDir("first");
  const fs::path second = MakeDir("second");
  EXPECT_EQ(Run({WriteArgs(HelperRecord('k', full.string(), "not used", Sid()) +
                           HelperRecord('k', first.string(), "not used", Sid()))})
                .m_ExitCode,
            0);
  EXPECT_EQ(Run({WriteArgs(HelperRecord('k', second.string(), "not used", Sid()) +
                           HelperRecord('k', full.string(), "not used", Sid()))})
                .m_ExitCode,
            145);  // ERROR_DIR_NOT_EMPTY
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(full / "inside"));
}

// A run without a single-item result ends with 1, as the restart test shows, so the 0 here can
// only come from the 'k' record after the two others.
TEST_F(HelperRunTest, UnknownLetterIsSkippedAndTheNextRecordRuns) {
  const fs::path dir = MakeDir("d");
  const std::string args =
      WriteArgs(HelperRecord('Q', "/nowhere", "not used", Sid()) +
                HelperRecord('z', "not used", "not used", test::kPlaceholderUser) +
                HelperRecord('k', dir.string(), "not used", Sid()));
  EXPECT_EQ(Run({args}, "no").m_ExitCode, 0);
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(HelperRunTest, CrLfLinesAndALastLineWithoutLfRun) {
  const fs::path one = MakeDir("one");
  const fs::path two = MakeDir("two");
  // The first record ends its lines with CR LF and the second with LF alone, so both forms meet in
  // one file and pop_back takes off exactly the last LF.
  std::string text =
      HelperRecord('k', one.string(), "not used", Sid(), "\r\n") + HelperRecord('k', two.string(), "not used", Sid());
  text.pop_back();  // no LF after the last user line
  EXPECT_EQ(Run({WriteArgs(text)}).m_ExitCode, 0);
  EXPECT_FALSE(fs::exists(one));
  EXPECT_FALSE(fs::exists(two));
}

TEST_F(HelperRunTest, MalformedRecordStopsWithInvalidData) {
  const fs::path before = MakeDir("before");
  const fs::path after = MakeDir("after");
  // The middle record has the usual form except for its empty first path. Records run as they are
  // read: the one before it has already taken effect, the one after it is never reached.
  const std::string args = WriteArgs(HelperRecord('k', before.string(), "not used", Sid()) + "-k \"\" \"not used\"\n" +
                                     Sid() + "\n" + HelperRecord('k', after.string(), "not used", Sid()));
  EXPECT_EQ(Run({args}).m_ExitCode, 13);  // ERROR_INVALID_DATA
  EXPECT_FALSE(fs::exists(before));
  EXPECT_TRUE(fs::exists(after));
}

TEST_F(HelperRunTest, TheMessageTextsLieBesideTheHelper) {
  const fs::path table = fs::path(TNV_EXE_TnvUacHelper).parent_path() / "TarnvellShim.dll.strings";
  EXPECT_NE(test::ReadBytes(table).find("[1031]"), std::string::npos);
}

// Runs the helper with the capabilities that backup mode needs taken out of
// the bounding set, so that even as root the program cannot hold them.
test::RunResult RunWithoutBackupCapabilities(const std::vector<std::string>& argv,
                                             const std::map<std::string, std::string>& env, bool& dropped) {
  test::TempDir io;
  const std::string errPath = (io.Path() / "stderr").string();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  // A capability dropped from the bounding set cannot be put back in that process, so the drop is
  // done in a child and the test process keeps its own.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    char ok = 1;
    // The bounding set limits what execve can grant, even to root, so the drop has to come before
    // execv. The drop itself needs CAP_SETPCAP; without it prctl fails and `ok` becomes 0.
    for (const int cap : {CAP_DAC_READ_SEARCH, CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_CHOWN, CAP_SYS_ADMIN})
      if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) ok = 0;
    (void)!::write(pipeFds[1], &ok, 1);
    // The byte is already in the pipe, so the parent learns of the failure from it and not from
    // 127. _exit skips the exit handlers and buffered output copied from the test process.
    if (!ok) ::_exit(127);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(126);
  }
  ::close(pipeFds[1]);
  // Stays 0 if the child ends before writing: the parent has closed its own write end, so read
  // then returns 0 instead of waiting forever.
  char ok = 0;
  dropped = ::read(pipeFds[0], &ok, 1) == 1 && ok == 1;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  test::RunResult result;
  // -1 stands for a child ended by a signal; 126 means that execv failed.
  result.m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after waitpid, when the helper can write nothing more.
  result.m_Stderr = test::ReadBytes(errPath);
  return result;
}

TEST_F(HelperRunTest, BackupModeWithoutPrivilegesShowsTheErrorAndEndsWith255) {
  const fs::path dir = MakeDir("kept");
  const std::string args = WriteArgs(HelperRecord('k', dir.string(), "not used", Sid()));
  for (const auto& [language, text] : {std::pair<std::uint32_t, std::string>{1033, "Tarnvell: Backup mode"},
                                       std::pair<std::uint32_t, std::string>{1031, "Tarnvell: Sicherungsmodus"}}) {
    SetOwnSettings(0x2000, language);  // GF_BACKUP_MODE
    bool dropped = false;
    const auto result = RunWithoutBackupCapabilities({TNV_EXE_TnvUacHelper, args}, Environment(), dropped);
    // Checked before the results, since without the drop the helper never ran and its exit code
    // says nothing.
    if (!dropped) GTEST_SKIP() << "capabilities cannot be dropped from the bounding set here";
    EXPECT_EQ(result.m_ExitCode, 255);
    EXPECT_NE(result.m_Stderr.find(text), std::string::npos) << result.m_Stderr;
    EXPECT_TRUE(fs::exists(dir));
  }
}

TEST_F(HelperRunTest, BackupModeWithPrivilegesRunsAndStartsFromTheirOutcome) {
  for (const int cap : {CAP_DAC_READ_SEARCH, CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_CHOWN, CAP_SYS_ADMIN})
    if (!test::HasEffectiveCapability(cap)) GTEST_SKIP() << "the backup capabilities are not held here";
  SetOwnSettings(0x2000, 1033);
  const std::string args = WriteArgs(HelperRecord('z', "not used", "not used", Sid()));
  // The same record and answer end with 1 when backup mode is off. Here the run starts from the
  // successful outcome of taking the privileges, 0, and no single-item command replaces it.
  EXPECT_EQ(Run({args}, "no").m_ExitCode, 0);
}

}  // namespace
}  // namespace tnv

#endif  // TNV_EXE_TnvUacHelper
