// The walk where it needs Linux itself: chains of folders deeper than a path
// the system takes whole (made and removed with openat), a low open-file
// limit in a child process, a walk thread with a small stack, and a folder
// without read permission.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/walk/enumerate.h"
#include "tests/engine/enumerate_fixture.h"
#include "tests/support/sanitizer.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::EnumerateTest;

TEST_F(EnumerateTest, UnreadableDirectoryIsRecordedAndTheWalkGoesOn) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "closed");
  test::WriteBytes(src / "f", "");
  chmod((src / "closed").c_str(), 0);
  EXPECT_EQ(Walk({src}), kErrSuccess);
  chmod((src / "closed").c_str(), 0755);
  EXPECT_TRUE(HasFailure(kFailWalkDirectory, kErrAccessDenied));
  EXPECT_NE(Entry(src / "f"), nullptr);
}

// A chain of `levels` folders named `name` below `top`, made relative to the
// folder above so that no path grows past the system's limit; the deepest
// gets a file "f".
void MakeChain(const fs::path& top, const std::string& name, int levels) {
  const int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  int dir = fd;
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(mkdirat(dir, name.c_str(), 0755), 0);
    const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir != fd) close(dir);
    ASSERT_GE(next, 0);
    dir = next;
  }
  const int file = openat(dir, "f", O_CREAT | O_WRONLY, 0644);
  if (file >= 0) close(file);
  if (dir != fd) close(dir);
  close(fd);
}

// Removes what is below the folder `fd` (closed here) with calls relative to
// it: a deep chain's paths are longer than the system takes whole, so the
// temporary folder's own removal could not remove it.
void RemoveBelow(int fd) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    if (unlinkat(fd, name.c_str(), 0) == 0) continue;
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (child >= 0) RemoveBelow(child);
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  closedir(dir);
}

// The walk's frame per level is small enough that a tree as deep as the
// 8192-character path buffer allows is walked whole on the walk thread. The
// chain here fills the buffer with longer names, a few hundred levels: the
// frame it measures, times the levels of a chain of one-letter names (over
// 4,000), must still fit the budget with room to spare.
TEST_F(EnumerateTest, WalksATreeAsDeepAsThePathBufferAllows) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  // Each level adds a separator and the name; the last leaves room for "/f".
  const auto levelsOf = [&](std::size_t nameLength) {
    return static_cast<int>((kPathBufferChars - 1 - src.string().size() - 4) / (nameLength + 1));
  };
  const int deepest = levelsOf(1);
  ASSERT_GT(deepest, 4000);
  const std::string name(31, 'd');
  const int levels = levelsOf(name.size());
  MakeChain(src, name, levels);
  const ErrorCode result = Walk({src});
  RemoveBelow(open(src.c_str(), O_RDONLY | O_DIRECTORY));
  EXPECT_EQ(result, kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  EXPECT_EQ(m_Stats.Get(Counter::FoldersTotal), static_cast<std::uint64_t>(levels) + 1);
  EXPECT_EQ(m_Stats.Get(Counter::FilesTotal), 1u);
  EXPECT_EQ(m_C.m_Entries.size(), static_cast<std::size_t>(levels) + 1);
  EXPECT_GT(m_C.m_StackBase, 0u);
  // AddressSanitizer's redzones make every frame several times larger: there
  // the deepest tree must fit half the budget, elsewhere a quarter.
#ifdef TNV_TEST_ASAN
  constexpr std::uint64_t kRoom = 2;
#else
  constexpr std::uint64_t kRoom = 4;
#endif
  EXPECT_LT(m_C.m_StackBase * static_cast<std::uint64_t>(deepest), kWalkStackBudget / kRoom);
}

// A walk keeps a folder open per level: a deep tree needs more descriptors
// than a low soft limit gives, and the walk raises it up to the hard limit
// rather than losing the levels below.
TEST_F(EnumerateTest, DeepTreeIsWalkedWholeUnderALowOpenFileLimit) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  MakeChain(src, "d", 300);
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 400) GTEST_SKIP() << "the hard limit is too low itself";
  // In a child process, so that the lowered limit stays there.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit low = limit;
    low.rlim_cur = 64;
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(10);
    const ErrorCode result = Walk({src});
    if (result != kErrSuccess) _exit(11);
    if (!m_Failures.empty()) _exit(12);
    if (m_Stats.Get(Counter::FoldersTotal) != 301) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  RemoveBelow(open(src.c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: limit not set, 11: walk result, 12: failures, 13: folders";
}

// On a thread with less stack than a walk thread, the budget is what that
// thread has, and a deeper nesting stops the walk with 1282. The thread's
// 384 KiB leave a budget of 128 KiB past the reserve: a few hundred levels of
// the optimised build, fewer with the sanitizers' larger frames, so a chain of
// 1,000 is deeper than the budget with room to spare.
TEST_F(EnumerateTest, NestingDeeperThanTheStackBudgetStopsWith1282) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  MakeChain(src, "d", 1000);
  std::vector<AnchorPath> anchors{{U16(src.string()), u"/dst", 0, 0, 0}};
  m_C.m_Flags |= 0x8000;
  ErrorCode result = kErrGenFailure;
  platform::WorkerThread thread;
  ASSERT_EQ(thread.Start([&] { result = Enumerate(m_C, anchors, 0, m_Stats, m_Failures, nullptr); }, 384 * 1024),
            kErrSuccess);
  thread.Join();
  RemoveBelow(open(src.c_str(), O_RDONLY | O_DIRECTORY));
  EXPECT_EQ(result, kErrStackGuard);
  EXPECT_GT(m_C.m_StackBase, 0u);
  EXPECT_GT(m_C.m_Entries.size(), 10u);
  EXPECT_LT(m_C.m_Entries.size(), 1000u);
}

TEST_F(EnumerateTest, PathThatWouldNotFitTheBufferIsRecordedNotEntered) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  const int fd = open(src.c_str(), O_RDONLY | O_DIRECTORY);
  int dir = fd;
  const std::string name(250, 'n');
  std::size_t length = src.string().size();
  while (length + 1 + name.size() < kPathBufferChars) {
    ASSERT_EQ(mkdirat(dir, name.c_str(), 0755), 0);
    const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir != fd) close(dir);
    dir = next;
    length += 1 + name.size();
  }
  ASSERT_EQ(mkdirat(dir, name.c_str(), 0755), 0);
  const int file = openat(dir, "f", O_CREAT | O_WRONLY, 0644);
  close(file);
  if (dir != fd) close(dir);
  close(fd);
  const ErrorCode result = Walk({src});
  RemoveBelow(open(src.c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_EQ(result, kErrSuccess);
  EXPECT_TRUE(HasFailure(kFailWalkDirectory, kErrFilenameExcedRange));
  for (const FileInfo* e : m_C.m_Entries) EXPECT_LT(e->m_Path.Size(), kPathBufferChars);
}

}  // namespace
}  // namespace tnv
