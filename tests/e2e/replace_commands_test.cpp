// The link replacement commands G, E, g, e, l and o run by TnvUacHelper as the
// writers run them, with and without backup mode; the results are checked
// with lstat, readlink, inotify and findmnt.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/user_identity.h"
#include "tests/e2e/helper_runner.h"
#include "tests/support/file_facts.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

#ifdef TNV_EXE_TnvUacHelper

namespace tnv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBackupMode = 0x2000;

struct stat LStat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// What findmnt says is mounted at `dir` (its target), or "".
std::string MountedAt(const fs::path& dir) {
  const test::RunResult run = test::RunProgram({"/usr/bin/findmnt", "-n", "-o", "TARGET", "--mountpoint", dir.string()});
  std::string out = run.m_Stdout;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Names that appeared in a folder (created or moved in) while it was watched.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& dir) {
    m_Fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_Fd >= 0) ::inotify_add_watch(m_Fd, dir.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  std::vector<std::string> Appeared() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(m_Fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) names.emplace_back(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int m_Fd = -1;
};

class ReplaceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Tree / "a");
    fs::create_directories(m_Tree / "b");
    test::WriteBytes(m_Tree / "a" / "in-a", "a");
    test::WriteBytes(m_Tree / "b" / "in-b", "b");
    test::WriteBytes(m_Tree / "file-a", "fa");
    test::WriteBytes(m_Tree / "file-b", "fb");
  }

  // Records run as the current user, whose settings live in the test folder.
  std::string Record(char letter, const fs::path& path1, const std::string& path2) const {
    return test::HelperRecord(letter, path1.string(), path2, m_User);
  }

  void SetBackupMode(bool on) {
    const test::ScopedEnvironmentVariable registry("TARNVELL_REGISTRY_DIR", (m_Dir / "registry").string());
    platform::RegistryKey key;
    ASSERT_EQ(platform::CreateRegistryKey(platform::RegistryHive::Users,
                                          platform::CurrentUserSid() + u"\\Software\\Tarnvell",
                                          platform::RegistryView::Default, key),
              0u);
    ASSERT_EQ(key.SetDwordValue(u"gFlags", on ? kBackupMode : 0), 0u);
    ASSERT_EQ(key.SetDwordValue(u"InstalledVersion", 3924), 0u);
  }

  int Run(const std::vector<std::string>& records) { return test::RunHelperOnRecords(m_Dir.Path(), records); }

  test::TempDir m_Dir;
  fs::path m_Tree = m_Dir / "tree x";
  std::string m_User = [] {
    std::string user;
    for (char16_t c : platform::CurrentUserSid()) user += static_cast<char>(c);
    return user;
  }();
};

TEST_F(ReplaceCommandsTest, JunctionReplacedWithoutBackupMode) {
  SetBackupMode(false);
  fs::create_symlink("/." + (m_Tree / "a").string(), m_Tree / "j");
  EXPECT_EQ(Run({Record('l', m_Tree / "j", (m_Tree / "b").string())}), 0);
  EXPECT_EQ(test::LinkTextOf(m_Tree / "j"), "/." + (m_Tree / "b").string());
  EXPECT_EQ(test::ReadBytes(m_Tree / "j" / "in-b"), "b");
  EXPECT_EQ(test::ReadBytes(m_Tree / "a" / "in-a"), "a");
}

TEST_F(ReplaceCommandsTest, JunctionReplacedInBackupModeMovesTheOldOneAsideUnderADatedName) {
  SetBackupMode(true);
  fs::create_symlink("/." + (m_Tree / "a").string(), m_Tree / "j");
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown((m_Tree / "j").c_str(), 1234, 2345), 0);
  }
  FolderWatch watch(m_Tree);
  EXPECT_EQ(Run({Record('l', m_Tree / "j", (m_Tree / "b").string())}), 0);
  EXPECT_EQ(test::LinkTextOf(m_Tree / "j"), "/." + (m_Tree / "b").string());

  // During the operation the old junction lived as "j" and 17 digits of the
  // UTC time; afterwards that name is gone.
  std::vector<std::string> asideNames;
  for (const std::string& name : watch.Appeared()) {
    if (std::regex_match(name, std::regex("j[0-9]{17}"))) asideNames.push_back(name);
  }
  ASSERT_EQ(asideNames.size(), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_Tree / asideNames[0])));
  EXPECT_EQ(asideNames[0].substr(1, 2), "20");
  if (::geteuid() == 0) {  // the old junction's owner was carried over
    EXPECT_EQ(LStat(m_Tree / "j").st_uid, 1234u);
    EXPECT_EQ(LStat(m_Tree / "j").st_gid, 2345u);
  }
  EXPECT_EQ(test::ReadBytes(m_Tree / "a" / "in-a"), "a");
}

TEST_F(ReplaceCommandsTest, JunctionCommandOnAFullDirectoryGives145) {
  SetBackupMode(false);
  EXPECT_EQ(Run({Record('l', m_Tree / "a", (m_Tree / "b").string())}), 145);
  EXPECT_TRUE(S_ISDIR(LStat(m_Tree / "a").st_mode));
  EXPECT_EQ(test::ReadBytes(m_Tree / "a" / "in-a"), "a");
}

TEST_F(ReplaceCommandsTest, SymbolicLinksReplacedAbsoluteAndRelative) {
  SetBackupMode(false);
  fs::create_symlink(m_Tree / "file-a", m_Tree / "fl");
  fs::create_symlink(m_Tree / "a", m_Tree / "dl");
  fs::create_symlink("file-a", m_Tree / "a" / "rel");
  fs::create_symlink("a", m_Tree / "rd");
  EXPECT_EQ(Run({
                Record('G', m_Tree / "fl", (m_Tree / "file-b").string()),
                Record('E', m_Tree / "dl", (m_Tree / "b").string()),
                Record('g', m_Tree / "a" / "rel", (m_Tree / "file-b").string()),
                Record('e', m_Tree / "rd", "b"),  // relative path 2: taken from the link's folder
            }),
            0);
  EXPECT_EQ(test::LinkTextOf(m_Tree / "fl"), (m_Tree / "file-b").string());
  EXPECT_EQ(test::LinkTextOf(m_Tree / "dl"), (m_Tree / "b").string());
  EXPECT_EQ(test::LinkTextOf(m_Tree / "a" / "rel"), "../file-b");
  EXPECT_EQ(test::LinkTextOf(m_Tree / "rd"), "b");
  EXPECT_EQ(test::ReadBytes(m_Tree / "rd" / "in-b"), "b");
  EXPECT_EQ(test::ReadBytes(m_Tree / "file-a"), "fa");  // the old targets stay
}

TEST_F(ReplaceCommandsTest, SymbolicLinkReplacedInBackupModeKeepsNoAsideItem) {
  SetBackupMode(true);
  fs::create_symlink(m_Tree / "file-a", m_Tree / "fl");
  EXPECT_EQ(Run({Record('G', m_Tree / "fl", (m_Tree / "file-b").string())}), 0);
  EXPECT_EQ(test::LinkTextOf(m_Tree / "fl"), (m_Tree / "file-b").string());
  for (const auto& entry : fs::directory_iterator(m_Tree)) {
    EXPECT_FALSE(std::regex_match(entry.path().filename().string(), std::regex("fl[0-9]{17}")));
  }
}

TEST_F(ReplaceCommandsTest, MountPointReplacedAndAFailedReplacementGivesTheOldOneBack) {
  test::MountCleanup cleanup(m_Dir.Path());
  std::string why;
  if (!test::MountTmpfs(m_Dir / "volume1", why)) GTEST_SKIP() << why;
  ASSERT_TRUE(test::MountTmpfs(m_Dir / "volume2", why)) << why;
  test::WriteBytes(m_Dir / "volume1" / "marker", "one");
  test::WriteBytes(m_Dir / "volume2" / "marker", "two");
  const fs::path mountPoint = m_Tree / "mp";
  fs::create_directory(mountPoint);
  ASSERT_EQ(Run({Record('m', m_Dir / "volume1", mountPoint.string())}), 0);
  ASSERT_EQ(test::ReadBytes(mountPoint / "marker"), "one");

  SetBackupMode(false);
  EXPECT_EQ(Run({Record('o', m_Dir / "volume2", mountPoint.string())}), 0);
  EXPECT_EQ(MountedAt(mountPoint), mountPoint.string());
  EXPECT_EQ(test::ReadBytes(mountPoint / "marker"), "two");

  // A volume path that names no volume: its error, and in backup mode the
  // old mount point is back under its name, still mounted.
  SetBackupMode(true);
  const int failed = Run({Record('o', m_Dir / "no such volume", mountPoint.string())});
  EXPECT_TRUE(failed == 2 || failed == 3) << failed;  // the volume name lookup's error
  EXPECT_EQ(MountedAt(mountPoint), mountPoint.string());
  EXPECT_EQ(test::ReadBytes(mountPoint / "marker"), "two");
  for (const auto& entry : fs::directory_iterator(m_Tree)) {
    EXPECT_FALSE(std::regex_match(entry.path().filename().string(), std::regex("mp[0-9]{17}")));
  }

  EXPECT_EQ(Run({Record('o', m_Dir / "volume1", mountPoint.string())}), 0);
  EXPECT_EQ(test::ReadBytes(mountPoint / "marker"), "one");
  for (const auto& entry : fs::directory_iterator(m_Tree)) {
    EXPECT_FALSE(std::regex_match(entry.path().filename().string(), std::regex("mp[0-9]{17}")));
  }
}

// A replacement removes only the kind of item it replaces: an ordinary file
// or directory at its path is refused and stays as it was, in both modes.
struct WrongKindCase {
  char m_Letter;
  const char* m_Item;  // "file", "full folder" or "empty folder"
  bool m_BackupMode;
  int m_Exit;
};

std::string PrintWrongKindCase(const ::testing::TestParamInfo<WrongKindCase>& info) {
  std::string name(1, info.param.m_Letter);
  name += '_';
  for (const char c : std::string(info.param.m_Item)) name += c == ' ' ? '_' : c;
  return name + (info.param.m_BackupMode ? "_backup" : "_plain");
}

class ReplaceCommandsWrongKindTest : public ReplaceCommandsTest,
                                     public ::testing::WithParamInterface<WrongKindCase> {};

constexpr int kNotAReparsePointExit = 4390 & 0xFF;  // the exit status keeps the low 8 bits
constexpr int kDirNotEmptyExit = 145;

TEST_P(ReplaceCommandsWrongKindTest, OrdinaryItemIsRefusedAndKept) {
  const WrongKindCase& c = GetParam();
  SetBackupMode(c.m_BackupMode);
  const std::string item = c.m_Item;
  const fs::path path = m_Tree / "item";
  if (item == "file") {
    test::WriteBytes(path, "keep me");
  } else {
    fs::create_directory(path);
    if (item == "full folder") test::WriteBytes(path / "inside", "keep me");
  }
  // o names the volume first and the mount point second; the others the link first.
  const std::string record = c.m_Letter == 'o' ? Record('o', m_Dir / "volume", path.string())
                                               : Record(c.m_Letter, path, (m_Tree / "file-b").string());
  EXPECT_EQ(Run({record}), c.m_Exit);

  const struct stat st = LStat(path);
  if (item == "file") {
    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(test::ReadBytes(path), "keep me");
  } else {
    ASSERT_TRUE(S_ISDIR(st.st_mode));
    if (item == "full folder") EXPECT_EQ(test::ReadBytes(path / "inside"), "keep me");
    else EXPECT_TRUE(fs::is_empty(path));
  }
  EXPECT_EQ(test::ReadBytes(m_Tree / "file-b"), "fb");
  for (const auto& entry : fs::directory_iterator(m_Tree)) {  // nothing moved aside and left behind
    EXPECT_FALSE(std::regex_match(entry.path().filename().string(), std::regex("item[0-9]{17}")));
  }
}

std::vector<WrongKindCase> WrongKindCases() {
  std::vector<WrongKindCase> cases;
  for (const char letter : {'G', 'E', 'g', 'e', 'l', 'o'}) {
    for (const char* item : {"file", "full folder", "empty folder"}) {
      for (const bool backup : {false, true}) {
        // A junction's removal has always refused a folder with items in it
        // with "directory not empty"; that answer stays.
        const bool full = std::string(item) == "full folder";
        const int exit = letter == 'l' && full ? kDirNotEmptyExit : kNotAReparsePointExit;
        cases.push_back({letter, item, backup, exit});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Items, ReplaceCommandsWrongKindTest, ::testing::ValuesIn(WrongKindCases()),
                         PrintWrongKindCase);

}  // namespace
}  // namespace tnv

#endif  // TNV_EXE_TnvUacHelper
