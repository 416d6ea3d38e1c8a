// A destination that a user who owns part of it has rigged: a folder inside
// it swapped for a symbolic link to a folder elsewhere (one a root run must
// never change). Copies, mirrors and backups by tnv, and the helper's smart
// copy and mirror records, leave that folder exactly as it was, checked with
// lstat. And trees deeper than the system's path limit are copied and
// mirrored whole, checked by walking them one folder at a time.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"
#include "tests/e2e/sample_tree.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// How one run reaches the rigged destination.
struct SwapCase {
  const char* m_Name;
  // The program's arguments; "@" stands for the test's folder.
  std::vector<std::string> m_Args;
  // The folder (below the test's folder) swapped for a link to "outside".
  const char* m_Swapped;
  bool m_ByHelper;  // the arguments write an argument file that the helper runs
};

class TnvDestinationSwapTest : public TnvFixture, public testing::WithParamInterface<SwapCase> {};

TEST_P(TnvDestinationSwapTest, TheFolderBehindTheLinkStaysAsItWas) {
  const SwapCase& c = GetParam();
  MakeFile(P("src/sub/file.txt"), "from the source\n", 0644, 500);
  MakeFile(P("src/sub/deeper/more.txt"), "more\n", 0644, 510);
  MakeFile(P("src/top.txt"), "top\n", 0644, 520);
  // A first run makes the destination as it should be; then the folder is
  // swapped for a link to the outside folder, which holds files of its own.
  ASSERT_EQ(Tnv(ArgsIn({"mirror", "--quiet", "@/src", "@/dst"})).m_ExitCode, 0);
  ASSERT_EQ(Tnv(ArgsIn({"backup", "--quiet", "@/src", "@/vault"})).m_ExitCode, 0);
  MakeFile(P("src/sub/file.txt"), "changed in the source\n", 0644, 600);
  MakeFile(P("src/sub/new.txt"), "new\n", 0644, 610);
  MakeFile(P("outside/file.txt"), "not to be touched\n", 0600, 300);
  MakeFile(P("outside/deeper/more.txt"), "neither\n", 0600, 310);
  std::string swapped = c.m_Swapped;
  if (swapped == "vault/*/sub") {
    std::string dated;
    for (const auto& item : fs::directory_iterator(P("vault")))
      if (item.is_directory()) dated = item.path().filename().string();
    ASSERT_FALSE(dated.empty());
    swapped = "vault/" + dated + "/sub";
  }
  fs::remove_all(P(swapped));
  fs::create_directories(P(swapped).parent_path());
  fs::create_directory_symlink(P("outside"), P(swapped));
  const auto outsideBefore = Snapshot(P("outside"));

  const RunResult run = Tnv(ArgsIn(c.m_Args));
  if (c.m_ByHelper) {
#ifdef TNV_EXE_TnvUacHelper
    ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
    const RunResult helper =
        RunProgram({TNV_EXE_TnvUacHelper, S("args")}, {{"TARNVELL_REGISTRY_DIR", S("registry")}, {"TMPDIR", S("tmp")}});
    (void)helper;  // its outcome is the helper's; the outside folder is what counts
#else
    GTEST_SKIP() << "the helper is not built";
#endif
  }
  EXPECT_EQ(Snapshot(P("outside")), outsideBefore) << "a run changed the folder behind the link\n" << run.m_Stdout;
  EXPECT_TRUE(fs::exists(P("src/sub/file.txt")));
}

const SwapCase kSwapCases[] = {
    {"CopyIntoTree", {"copy", "--quiet", "-T", "@/src", "@/dst"}, "dst/sub", false},
    {"CopyIntoTreeDeeper", {"copy", "--quiet", "-T", "@/src", "@/dst"}, "dst/sub/deeper", false},
    {"Mirror", {"mirror", "--quiet", "@/src", "@/dst"}, "dst/sub", false},
    {"MirrorDeeper", {"mirror", "--quiet", "@/src", "@/dst"}, "dst/sub/deeper", false},
    {"Backup", {"backup", "--quiet", "@/src", "@/vault"}, "vault/*/sub", false},
    {"HelperSmartCopy", {"copy", "--argument-file", "@/args", "-T", "@/src", "@/dst"}, "dst/sub", true},
    {"HelperMirror", {"mirror", "--argument-file", "@/args", "@/src", "@/dst"}, "dst/sub/deeper", true},
};

INSTANTIATE_TEST_SUITE_P(Runs, TnvDestinationSwapTest, testing::ValuesIn(kSwapCases),
                         [](const testing::TestParamInfo<SwapCase>& named) { return std::string(named.param.m_Name); });

// A copy into a destination whose folder is already a link to elsewhere
// fails the items below it instead of writing there.
TEST_F(TnvDestinationSwapTest, ItemsBelowALinkedFolderFail) {
  MakeFile(P("src/sub/file.txt"), "from the source\n", 0644, 500);
  fs::create_directories(P("dst"));
  fs::create_directories(P("outside"));
  fs::create_directory_symlink(P("outside"), P("dst/sub"));
  const RunResult run = Tnv({"copy", "-T", S("src"), S("dst")});
  EXPECT_NE(run.m_ExitCode, 0) << run.m_Stdout;
  EXPECT_TRUE(fs::is_empty(P("outside")));
  EXPECT_TRUE(fs::is_symlink(P("dst/sub")));
}

// --- Deeper than the path limit ---------------------------------------------

constexpr int kLevels = 25;
const std::string kLongName(180, 'd');

// Makes `levels` folders of the long name below `root`, one at a time, and
// a file at the bottom; everything relative to open folders.
void MakeDeepTree(const fs::path& root, const std::string& content) {
  fs::create_directories(root);
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(::mkdirat(fd, kLongName.c_str(), 0755), 0) << level;
    const int next = ::openat(fd, kLongName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(file);
  ::close(fd);
}

// The bottom folder, opened by walking down without following links (-1
// when it is missing).
int OpenDeepBottom(const fs::path& root) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < kLevels && fd >= 0; ++level) {
    const int next = ::openat(fd, kLongName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// The bottom file's inode (0 when it is missing).
ino_t DeepInode(const fs::path& root) {
  const int fd = OpenDeepBottom(root);
  if (fd < 0) return 0;
  struct stat st {};
  const bool found = ::fstatat(fd, "bottom.txt", &st, AT_SYMLINK_NOFOLLOW) == 0;
  ::close(fd);
  return found ? st.st_ino : 0;
}

// The bottom file's content, read by walking down ("" when it is missing).
std::string DeepContent(const fs::path& root) {
  const int fd = OpenDeepBottom(root);
  if (fd < 0) return {};
  std::string content;
  const int file = ::openat(fd, "bottom.txt", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  if (file < 0) return {};
  char buffer[256];
  for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) content.append(buffer, static_cast<std::size_t>(n));
  ::close(file);
  return content;
}

// Removes a deep tree from the bottom up, so that the temporary folder's own
// removal never meets a path too long for it.
void RemoveDeepTree(const fs::path& root) {
  std::vector<int> chain{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  while (chain.back() >= 0 && static_cast<int>(chain.size()) <= kLevels)
    chain.push_back(::openat(chain.back(), kLongName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (chain.back() >= 0) {
    (void)::unlinkat(chain.back(), "bottom.txt", 0);  // what stays, the test's own removal reports
  }
  for (std::size_t i = chain.size() - 1; i > 0; --i) {
    if (chain[i] >= 0) ::close(chain[i]);
    if (chain[i - 1] >= 0) (void)::unlinkat(chain[i - 1], kLongName.c_str(), AT_REMOVEDIR);
  }
  if (chain[0] >= 0) ::close(chain[0]);
}

class TnvDeepTreeTest : public TnvFixture {
 protected:
  void TearDown() override {
    for (const char* tree : {"src", "copy", "mirror"}) RemoveDeepTree(P(tree));
    for (const std::string& backup : Backups()) RemoveDeepTree(P("vault/" + backup));
  }
  // The dated folders of the vault, in the order of their names.
  std::vector<std::string> Backups() const {
    std::vector<std::string> names;
    if (!fs::exists(P("vault"))) return names;
    for (const auto& item : fs::directory_iterator(P("vault")))
      if (item.is_directory()) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(TnvDeepTreeTest, ACopyAndAMirrorTakeTheWholeTree) {
  ASSERT_GT(kLevels * static_cast<int>(kLongName.size() + 1), PATH_MAX);
  MakeDeepTree(P("src"), "at the bottom\n");
  const RunResult copy = Tnv({"copy", "--quiet", "-T", S("src"), S("copy")});
  EXPECT_EQ(copy.m_ExitCode, 0) << copy.m_Stdout << copy.m_Stderr;
  EXPECT_EQ(DeepContent(P("copy")), "at the bottom\n");
  const RunResult mirror = Tnv({"mirror", "--quiet", S("src"), S("mirror")});
  EXPECT_EQ(mirror.m_ExitCode, 0) << mirror.m_Stdout << mirror.m_Stderr;
  EXPECT_EQ(DeepContent(P("mirror")), "at the bottom\n");
  // A second mirror after a change brings the bottom file up to date.
  RemoveDeepTree(P("src"));
  MakeDeepTree(P("src"), "changed at the bottom\n");
  const RunResult again = Tnv({"mirror", "--quiet", S("src"), S("mirror")});
  EXPECT_EQ(again.m_ExitCode, 0) << again.m_Stdout << again.m_Stderr;
  EXPECT_EQ(DeepContent(P("mirror")), "changed at the bottom\n");
}


// Two backups of the deep tree: the first takes it whole, the second shares
// the unchanged bottom file with it (one inode) and the first is unchanged.
TEST_F(TnvDeepTreeTest, BackupsTakeTheWholeTreeAndShareTheUnchangedFile) {
  MakeDeepTree(P("src"), "at the bottom\n");
  const RunResult first = Tnv({"backup", "--quiet", S("src"), S("vault")});
  ASSERT_EQ(first.m_ExitCode, 0) << first.m_Stdout << first.m_Stderr;
  const RunResult second = Tnv({"backup", "--quiet", S("src"), S("vault")});
  ASSERT_EQ(second.m_ExitCode, 0) << second.m_Stdout << second.m_Stderr;
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 2u);
  for (const std::string& backup : backups) EXPECT_EQ(DeepContent(P("vault/" + backup)), "at the bottom\n") << backup;
  EXPECT_EQ(DeepInode(P("vault/" + backups[0])), DeepInode(P("vault/" + backups[1])));
}
#endif  // TNV_EXE_tnv

}  // namespace
}  // namespace tnv::test
