// HolderScan run as a user runs it, against real processes that map files of
// the module's name. The output is read back byte by byte.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <list>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_support.h"

#if defined(TNV_EXE_HolderScan) && defined(TNV_HOLDERSCAN_MAP_FILE_HELPER)

namespace tnv {
namespace {

namespace fs = std::filesystem;

constexpr const char kListName[] = "TnvInstallerCollidingProcesses.txt";

// Every scan sees the children of every other test that runs at the same
// time (ctest runs tests in parallel, and another build's copy of these tests
// may run too), so scans with children are taken one at a time. The lock is
// held on the test folder of the source tree, which all builds share.
class ScanLock {
 public:
  ScanLock() : m_Fd(::open(TNV_SOURCE_DIR "/tests/holderscan", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_Fd >= 0) {
      while (::flock(m_Fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~ScanLock() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  ScanLock(const ScanLock&) = delete;
  ScanLock& operator=(const ScanLock&) = delete;

 private:
  int m_Fd;
};

// A running copy of the helper, killed and reaped when the test ends however
// it ends. Should the test program itself die, the kernel kills the child.
class HolderChild {
 public:
  HolderChild(const fs::path& program, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    m_Pid = ::fork();
    if (m_Pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(126);
      ::dup2(pipeFds[1], STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (m_Pid > 0) m_Word = ReadWord(pipeFds[0]);
    ::close(pipeFds[0]);
  }
  ~HolderChild() {
    if (m_Pid <= 0) return;
    ::kill(m_Pid, SIGKILL);
    while (::waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  HolderChild(const HolderChild&) = delete;
  HolderChild& operator=(const HolderChild&) = delete;

  // "ready" once the file is mapped; "unsupported", or empty when the child
  // ended or said nothing in time.
  const std::string& Word() const { return m_Word; }
  pid_t Pid() const { return m_Pid; }

 private:
  static std::string ReadWord(int fd) {
    std::string word;
    char c = 0;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) return {};
      const ssize_t n = ::read(fd, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return {};
      if (c == '\n') return word;
      word.push_back(c);
    }
  }

  pid_t m_Pid = -1;
  std::string m_Word;
};

class HolderScanProgram : public ::testing::Test {
 protected:
  HolderScanProgram() { fs::create_directories(TmpFolder()); }

  fs::path TmpFolder() const { return m_Dir / "tmp"; }
  fs::path ListFile() const { return TmpFolder() / kListName; }

  // The helper under `imageName`, which is what the process reports as its
  // name (at most 15 bytes on Linux).
  fs::path ProgramNamed(const std::string& imageName) {
    const fs::path program = m_Dir / "bin" / imageName;
    if (!fs::exists(program)) {
      fs::create_directories(program.parent_path());
      fs::copy_file(TNV_HOLDERSCAN_MAP_FILE_HELPER, program);
    }
    return program;
  }

  fs::path ModuleFile(const std::string& relative) {
    const fs::path file = m_Dir / "modules" / relative;
    fs::create_directories(file.parent_path());
    test::WriteBytes(file, "MZ module stand-in");
    return file;
  }

  // Starts a process named `imageName` that maps the module file `relative`;
  // false (with a failure recorded) when it did not get that far.
  bool StartHolder(const std::string& imageName, const std::string& relative) {
    const HolderChild& child = m_Children.emplace_back(ProgramNamed(imageName), std::vector{ModuleFile(relative).string()});
    m_Names.insert(U16(imageName));
    EXPECT_EQ(child.Word(), "ready") << imageName << " mapping " << relative;
    return child.Word() == "ready";
  }

  test::RunResult RunScanner(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{TNV_EXE_HolderScan};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProgram(argv, {{"TMPDIR", TmpFolder().string()}});
  }

  // The list decoded independently of the program, checking its form on the
  // way: whole UTF-16LE units, no byte-order mark, no CR, every line ended by
  // LF. Only the names this test started are kept.
  std::vector<std::u16string> OwnLines() {
    const std::string bytes = test::ReadBytes(ListFile());
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    if (!units.empty()) {
      EXPECT_NE(units.front(), u'\uFEFF');
      EXPECT_EQ(units.back(), u'\n');
    }
    EXPECT_EQ(units.find(u'\r'), std::u16string::npos);
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = units.find(u'\n', start)) != std::u16string::npos; start = lf + 1) {
      std::u16string line = units.substr(start, lf - start);
      if (m_Names.count(line) != 0) lines.push_back(std::move(line));
    }
    return lines;
  }

  ScanLock m_Lock;  // first in, last out: held until every child is gone
  test::TempDir m_Dir;
  std::list<HolderChild> m_Children;
  std::set<std::u16string> m_Names;
};

struct HolderCase {
  const char* name;
  const char* imageName;   // unique to its case: parallel runs never disagree about a name
  const char* moduleFile;  // relative to the test's module folder
  bool reported;
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.imageName << " mapping " << c.moduleFile; }

class HolderByModuleName : public HolderScanProgram, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(HolderByModuleName, IsReportedOnceByItsImageNameWhenThePathContainsTheModuleName) {
  const HolderCase& c = GetParam();
  ASSERT_TRUE(StartHolder(c.imageName, c.moduleFile));
  ASSERT_EQ(RunScanner().m_ExitCode, 0);
  ASSERT_TRUE(fs::exists(ListFile()));
  const std::vector<std::u16string> expected =
      c.reported ? std::vector<std::u16string>{U16(c.imageName)} : std::vector<std::u16string>{};
  EXPECT_EQ(OwnLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, HolderByModuleName,
    ::testing::Values(HolderCase{"exact", "hs-exact.exe", "TarnvellShim.dll", true},
                      HolderCase{"upper_case", "hs-upper.exe", "TARNVELLSHIM.DLL", true},
                      HolderCase{"inside_a_longer_name", "hs-old.exe", "OldTarnvellShim.dll.bak", true},
                      HolderCase{"folder_of_that_name", "hs-folder.exe", "TarnvellShim.dll/inner.bin", true},
                      HolderCase{"shortened", "hs-short.exe", "TarnvellShim.dl", false},
                      HolderCase{"dotless_i", "hs-dotless.exe", "TarnvellSh\xC4\xB1m.dll", false},
                      HolderCase{"other_module", "hs-other.exe", "Tarnvell.dll", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HolderScanProgram, LinesComeInCodeUnitOrderOneForSeveralProcessesOfAName) {
  ASSERT_TRUE(StartHolder("notepad.exe", "a/TarnvellShim.dll"));
  ASSERT_TRUE(StartHolder("explorer.exe", "b/TarnvellShim.dll"));
  ASSERT_TRUE(StartHolder("explorer.exe", "c/TARNVELLSHIM.DLL"));
  ASSERT_TRUE(StartHolder("Explorer.EXE", "d/OldTarnvellShim.dll.bak"));
  ASSERT_EQ(RunScanner().m_ExitCode, 0);
  EXPECT_EQ(OwnLines(), (std::vector<std::u16string>{u"Explorer.EXE", u"explorer.exe", u"notepad.exe"}));
}

TEST_F(HolderScanProgram, OutputIsUtf16LeWithoutBomWithLf) {
  ASSERT_TRUE(StartHolder("M\xC3\xBCller.exe", "TarnvellShim.dll"));
  ASSERT_EQ(RunScanner().m_ExitCode, 0);
  // Nothing else on a test machine maps the module, and the lock keeps other
  // tests' holders away, so the whole file is known.
  EXPECT_EQ(test::ReadBytes(ListFile()), std::string("M\0\xFC\0l\0l\0e\0r\0.\0e\0x\0e\0\n\0", 22));
}

TEST_F(HolderScanProgram, WithoutHoldersTheListIsReplacedByAnEmptyFile) {
  test::WriteBytes(ListFile(), test::Utf16LeBytes("stale.exe\n"));
  const test::RunResult run = RunScanner();
  EXPECT_EQ(run.m_ExitCode, 0);
  EXPECT_EQ(run.m_Stdout + run.m_Stderr, "");
  ASSERT_TRUE(fs::is_regular_file(ListFile()));
  EXPECT_EQ(fs::file_size(ListFile()), 0u);
}

TEST_F(HolderScanProgram, HolderOfAReplacedModuleFileIsStillReported) {
  // Linux lets the installer replace the file; the old code stays in the process.
  ASSERT_TRUE(StartHolder("hs-replaced.exe", "TarnvellShim.dll"));
  fs::remove(m_Dir / "modules" / "TarnvellShim.dll");
  ModuleFile("TarnvellShim.dll");
  ASSERT_EQ(RunScanner().m_ExitCode, 0);
  EXPECT_EQ(OwnLines(), std::vector<std::u16string>{u"hs-replaced.exe"});
}

TEST_F(HolderScanProgram, NamedAnonymousMemoryIsNotAModule) {
  HolderChild& child = m_Children.emplace_back(ProgramNamed("hs-anon.exe"),
                                               std::vector<std::string>{"--anon-name", "/x/TarnvellShim.dll"});
  m_Names.insert(u"hs-anon.exe");
  if (child.Word() == "unsupported") GTEST_SKIP() << "the kernel cannot name anonymous memory";
  ASSERT_EQ(child.Word(), "ready");
  ASSERT_EQ(RunScanner().m_ExitCode, 0);
  EXPECT_EQ(OwnLines(), std::vector<std::u16string>{});
}

TEST_F(HolderScanProgram, ArgumentsAreIgnored) {
  ASSERT_TRUE(StartHolder("hs-args.exe", "TarnvellShim.dll"));
  ASSERT_EQ(RunScanner({"/nonexistent", "-x", "--output=elsewhere"}).m_ExitCode, 0);
  EXPECT_EQ(OwnLines(), std::vector<std::u16string>{u"hs-args.exe"});
}

TEST_F(HolderScanProgram, HelpDescribesTheProgramAndScansNothing) {
  const test::RunResult run = RunScanner({"--help"});
  EXPECT_EQ(run.m_ExitCode, 0);
  EXPECT_NE(run.m_Stdout.find("TarnvellShim.dll"), std::string::npos);
  EXPECT_NE(run.m_Stdout.find(kListName), std::string::npos);
  EXPECT_FALSE(fs::exists(ListFile()));
}

TEST_F(HolderScanProgram, ListThatCannotBeCreatedIsSkippedWithExitCodeZero) {
  fs::create_directory(ListFile());
  const test::RunResult run = RunScanner();
  EXPECT_EQ(run.m_ExitCode, 0);
  EXPECT_EQ(run.m_Stderr, "");
  EXPECT_TRUE(fs::is_directory(ListFile()));
}

TEST_F(HolderScanProgram, LinkInPlaceOfTheListIsNotFollowed) {
  const fs::path victim = m_Dir / "victim.txt";
  test::WriteBytes(victim, "keep");
  fs::create_symlink(victim, ListFile());
  EXPECT_EQ(RunScanner().m_ExitCode, 0);
  EXPECT_EQ(test::ReadBytes(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(ListFile()));
}

// What others may have put at the list's name. The scanner, which may run as
// root, must neither block on it nor write into it; it exits with 0 and
// leaves the thing as it was.
TEST_F(HolderScanProgram, AFifoAtTheListsNameNeitherBlocksNorIsWritten) {
  ASSERT_EQ(::mkfifo(ListFile().c_str(), 0600), 0);
  // A scanner that opened the FIFO would wait for a reader for ever: the
  // watchdog ends it, which shows as an exit code other than 0.
  const test::RunResult run =
      test::RunProgram({"/usr/bin/timeout", "-s", "KILL", "30", TNV_EXE_HolderScan}, {{"TMPDIR", TmpFolder().string()}});
  EXPECT_EQ(run.m_ExitCode, 0);
  struct stat st {};
  ASSERT_EQ(::lstat(ListFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(TmpFolder()), fs::directory_iterator()), 1);  // no new file left
}

TEST_F(HolderScanProgram, AnotherUsersFileAtTheListsNameIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a file of another user";
  constexpr uid_t kNobody = 65534;
  test::WriteBytes(ListFile(), "theirs");
  ASSERT_EQ(::chown(ListFile().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(ListFile().c_str(), 0666), 0);
  EXPECT_EQ(RunScanner().m_ExitCode, 0);
  EXPECT_EQ(test::ReadBytes(ListFile()), "theirs");
  struct stat st {};
  ASSERT_EQ(::lstat(ListFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(std::distance(fs::directory_iterator(TmpFolder()), fs::directory_iterator()), 1);
}

TEST_F(HolderScanProgram, TheListIsANewFileRenamedOverTheOldOne) {
  // A second name of the old list keeps the old content: the new list was
  // never written into the old file.
  test::WriteBytes(ListFile(), test::Utf16LeBytes("stale.exe\n"));
  fs::create_hard_link(ListFile(), m_Dir / "old list");
  ASSERT_EQ(::chmod(ListFile().c_str(), 0644), 0);
  EXPECT_EQ(RunScanner().m_ExitCode, 0);
  EXPECT_EQ(test::ReadBytes(m_Dir / "old list"), test::Utf16LeBytes("stale.exe\n"));
  EXPECT_EQ(fs::file_size(ListFile()), 0u);
  struct stat st {};
  ASSERT_EQ(::lstat(ListFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(TmpFolder()), fs::directory_iterator()), 1);
}

TEST_F(HolderScanProgram, AnotherUsersHolderIsNotSeen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the scanner as another user";
  constexpr uid_t kNobody = 65534;
  ASSERT_TRUE(StartHolder("hs-rootowned.exe", "TarnvellShim.dll"));
  const fs::path tmp = m_Dir / "nobody";
  fs::create_directory(tmp);
  ASSERT_EQ(::chown(tmp.c_str(), kNobody, kNobody), 0);
  fs::permissions(m_Dir.Path(), fs::perms::others_exec, fs::perm_options::add);
  const std::string stderrPath = (m_Dir / "stderr").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::execl(TNV_EXE_HolderScan, TNV_EXE_HolderScan, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "the scanner cannot be run as another user from its build folder";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::ReadBytes(stderrPath), "");
  ASSERT_TRUE(fs::exists(tmp / kListName));
  EXPECT_EQ(fs::file_size(tmp / kListName), 0u);
}

}  // namespace
}  // namespace tnv

#else
// On Linux both are always built: their absence is a fault of the build, and
// it must not pass as a quiet skip.
TEST(HolderScanProgram, NeedsTheProgramAndItsHelper) { FAIL() << "HolderScan or the map helper is not built"; }
#endif
