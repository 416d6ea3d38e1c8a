#include "engine/enumerate.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/prepare.h"
#include "engine/volume_query.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

class EnumerateTest : public ::testing::Test {
 protected:
  ErrorCode Walk(const std::vector<fs::path>& sources, std::uint32_t flags = 0x8000,
                 ProgressChannel* channel = nullptr) {
    m_C.m_Flags |= flags;
    std::vector<AnchorPath> anchors;
    for (const fs::path& source : sources) anchors.push_back({U16(source.string()), u"/dst", 0, 0, 0});
    ErrorCode result = kErrGenFailure;
    // As the helper does: on a walk thread with the full stack.
    platform::WorkerThread thread;
    EXPECT_EQ(thread.Start([&] { result = Enumerate(m_C, anchors, 0, m_Stats, m_Failures, channel); }),
              kErrSuccess);
    thread.Join();
    return result;
  }
  const FileInfo* Entry(const fs::path& path) const {
    for (const FileInfo* e : m_C.m_Entries)
      if (e->m_Path.View() == U16(path.string())) return e;
    return nullptr;
  }
  bool HasFailure(std::uint32_t kind, ErrorCode error) const {
    for (const PathNameStatus& f : m_Failures)
      if (f.m_Kind == kind && f.m_Error == error) return true;
    return false;
  }

  test::TempDir m_Temp;
  FileInfoContainer m_C;
  CopyStatistics m_Stats;
  FailureList m_Failures;
};

std::string Junction(const fs::path& target) { return "/." + target.string(); }

TEST_F(EnumerateTest, TakesFilesDirectoriesAndLinksWithTheirIdentity) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "sub");
  test::WriteBytes(src / "a", "hello");
  fs::create_hard_link(src / "a", src / "sub" / "b");
  fs::create_symlink("a", src / "inner-link");

  ASSERT_EQ(Walk({src}), kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  ASSERT_EQ(m_C.m_Roots.size(), 1u);
  EXPECT_EQ(m_C.m_Roots[0]->m_Path.View(), U16(src.string()));
  EXPECT_EQ(m_C.m_Roots[0]->m_Attributes, kAttrDirectory);
  ASSERT_EQ(m_C.m_Entries.size(), 4u);

  struct stat st;
  ASSERT_EQ(stat((src / "a").c_str(), &st), 0);
  const FileInfo* a = Entry(src / "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_Attributes, kAttrNormal);
  EXPECT_EQ(a->m_FileIndex, st.st_ino);
  EXPECT_EQ(a->m_FileSize, 5u);
  EXPECT_EQ(a->LinkCount(), 0u);  // not opened
  EXPECT_EQ(a->m_RootLength, src.string().size());
  EXPECT_EQ(a->m_AnchorIndex, 0);
  EXPECT_EQ(Entry(src / "sub" / "b")->m_FileIndex, st.st_ino);
  EXPECT_EQ(Entry(src / "sub" / "b")->m_VolumeSerial, a->m_VolumeSerial);
  EXPECT_EQ(Entry(src / "sub")->m_Attributes, kAttrDirectory);
  const FileInfo* link = Entry(src / "inner-link");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->m_Attributes, kAttrReparsePoint);
  EXPECT_FALSE(link->HasTarget());

  EXPECT_EQ(m_Stats.Get(Counter::FoldersTotal), 2u);  // the root and sub
  EXPECT_EQ(m_Stats.Get(Counter::FilesTotal), 2u);
  EXPECT_EQ(m_Stats.Get(Counter::BytesTotal), 10u);
  EXPECT_EQ(m_Stats.Get(Counter::SymlinksTotal), 1u);
}

TEST_F(EnumerateTest, FindFirstFileFormRecordsLinkCounts) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  test::WriteBytes(src / "a", "x");
  fs::create_hard_link(src / "a", src / "b");
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagFindFirstFileWalk), kErrSuccess);
  EXPECT_EQ(Entry(src / "a")->LinkCount(), 2u);
}

TEST_F(EnumerateTest, JunctionInsideTheTreeIsEnteredAndNotDescended) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "real");
  test::WriteBytes(src / "real" / "f", "x");
  fs::create_symlink(Junction(src / "real"), src / "j");
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* j = Entry(src / "j");
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->m_Attributes, kAttrReparsePoint | kAttrDirectory);
  EXPECT_EQ(Entry(src / "j" / "f"), nullptr);
  EXPECT_EQ(m_Stats.Get(Counter::JunctionsTotal), 1u);
}

TEST_F(EnumerateTest, JunctionToItsOwnParentIsACycleWithoutEntry) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "d");
  fs::create_symlink(Junction(src / "d"), src / "d" / "loop");
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  EXPECT_EQ(Entry(src / "d" / "loop"), nullptr);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailWalkJunction);
  EXPECT_EQ(m_Failures[0].m_Error, kErrCircularDependency);
  EXPECT_EQ(m_Failures[0].m_Path, U16((src / "d" / "loop").string()));
  EXPECT_EQ(m_Stats.Get(Counter::JunctionsCreateFailed), 1u);
}

TEST_F(EnumerateTest, OuterFileLinkIsUnrolledToItsTargetOrKeptAsALink) {
  const fs::path src = m_Temp / "src";
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(src);
  fs::create_directories(outside);
  test::WriteBytes(outside / "target", "0123456789");
  fs::create_symlink(outside / "target", src / "link");
  struct stat st;
  ASSERT_EQ(stat((outside / "target").c_str(), &st), 0);

  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* unrolled = Entry(src / "link");
  ASSERT_NE(unrolled, nullptr);
  EXPECT_EQ(unrolled->m_Attributes, ATTR_UNROLLED);
  EXPECT_EQ(unrolled->m_FileIndex, st.st_ino);
  EXPECT_EQ(unrolled->m_FileSize, 10u);

  FileInfoContainer plain;
  CopyStatistics stats;
  FailureList failures;
  plain.m_Flags |= 0x8000;
  ASSERT_EQ(Enumerate(plain, {{U16(src.string()), u"/dst", 0, 0, 0}}, 0, stats, failures, nullptr), kErrSuccess);
  ASSERT_EQ(plain.m_Entries.size(), 1u);
  EXPECT_EQ(plain.m_Entries[0]->m_Attributes, kAttrReparsePoint);
  EXPECT_FALSE(plain.m_Entries[0]->HasTarget());
}

TEST_F(EnumerateTest, UnrolledOuterDirectoryLinkIsWalkedWithTheAnchorsRootLength) {
  const fs::path src = m_Temp / "src";
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(src);
  fs::create_directories(outside / "deep");
  test::WriteBytes(outside / "deep" / "f", "x");
  fs::create_symlink("../outside", src / "out");
  fs::create_symlink(Junction(outside), src / "jout");

  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  for (const char* link : {"out", "jout"}) {
    const FileInfo* dir = Entry(src / link);
    ASSERT_NE(dir, nullptr) << link;
    EXPECT_EQ(dir->m_Attributes, kAttrDirectory) << link;
    const FileInfo* f = Entry(src / link / "deep" / "f");
    ASSERT_NE(f, nullptr) << link;
    EXPECT_EQ(f->m_RootLength, src.string().size());
    EXPECT_EQ(f->m_Path.View().substr(f->m_RootLength), U16(std::string("/") + link + "/deep/f"));
  }
}

TEST_F(EnumerateTest, LinkInsideAnUnrolledTargetPointingWithinItGetsAPathThroughTheLinkName) {
  const fs::path src = m_Temp / "src";
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(src);
  fs::create_directories(outside / "d");
  test::WriteBytes(outside / "d" / "f", "x");
  fs::create_symlink("d/f", outside / "rel");
  fs::create_symlink(outside, src / "out");
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* rel = Entry(src / "out" / "rel");
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->m_Attributes, kAttrReparsePoint);
  EXPECT_EQ(rel->Target(), u"/out/d/f");
}

TEST_F(EnumerateTest, AnchorThatIsItselfAnOuterLinkIsWalkedInto) {
  const fs::path real = m_Temp / "real";
  fs::create_directories(real);
  test::WriteBytes(real / "f", "x");
  fs::create_symlink(real, m_Temp / "anchor");
  ASSERT_EQ(Walk({m_Temp / "anchor"}), kErrSuccess);
  EXPECT_NE(Entry(m_Temp / "anchor" / "f"), nullptr);
}

TEST_F(EnumerateTest, MissingSourceStopsWithPathNotFound) {
  EXPECT_EQ(Walk({m_Temp / "none", m_Temp.Path()}), kErrPathNotFound);
  EXPECT_TRUE(m_C.m_Roots.empty());
}

TEST_F(EnumerateTest, SkipsAnchorsMarkedNotToWalkAndIndexesTheOthers) {
  fs::create_directories(m_Temp / "a");
  fs::create_directories(m_Temp / "b");
  test::WriteBytes(m_Temp / "b" / "f", "");
  std::vector<AnchorPath> anchors{{U16((m_Temp / "a").string()), u"/x", 0, 128, 0},
                                  {U16((m_Temp / "a").string()), u"/y", 0, 0, 2},
                                  {U16((m_Temp / "b").string()), u"/z", 0, 0, 0}};
  ASSERT_EQ(Enumerate(m_C, anchors, 0, m_Stats, m_Failures, nullptr), kErrSuccess);
  ASSERT_EQ(m_C.m_Roots.size(), 1u);
  EXPECT_EQ(Entry(m_Temp / "b" / "f")->m_AnchorIndex, 2);
}

TEST_F(EnumerateTest, TreesWhoseNamesDifferOnlyInCaseGetTheirOwnAnchors) {
  fs::create_directories(m_Temp / "A");
  fs::create_directories(m_Temp / "a");
  test::WriteBytes(m_Temp / "A" / "upper", "");
  test::WriteBytes(m_Temp / "a" / "lower", "");
  std::vector<AnchorPath> anchors{{U16((m_Temp / "A").string()), u"/x", 0, 0, 0},
                                  {U16((m_Temp / "a").string()), u"/x", 0, 0, 0}};
  ASSERT_EQ(Enumerate(m_C, anchors, 0, m_Stats, m_Failures, nullptr), kErrSuccess);
  ASSERT_NE(Entry(m_Temp / "A" / "upper"), nullptr);
  ASSERT_NE(Entry(m_Temp / "a" / "lower"), nullptr);
  EXPECT_EQ(Entry(m_Temp / "A" / "upper")->m_AnchorIndex, 0);
  EXPECT_EQ(Entry(m_Temp / "a" / "lower")->m_AnchorIndex, 1);
}

TEST_F(EnumerateTest, LinkIntoASiblingWhoseNameExtendsTheRootIsOuter) {
  // /v/src2/x is not inside /v/src: unrolled, the link becomes the file
  // behind it, not a link re-aimed into the tree.
  fs::create_directories(m_Temp / "src");
  fs::create_directories(m_Temp / "src2");
  test::WriteBytes(m_Temp / "src2" / "x", "0123");
  fs::create_symlink(m_Temp / "src2" / "x", m_Temp / "src" / "link");
  ASSERT_EQ(Walk({m_Temp / "src"}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* link = Entry(m_Temp / "src" / "link");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->m_Attributes, ATTR_UNROLLED);
  EXPECT_EQ(link->m_FileSize, 4u);
}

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

TEST_F(EnumerateTest, CancelEndsTheWalkWithRequestAborted) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  for (int i = 0; i < 10; ++i) test::WriteBytes(src / std::to_string(i), "");
  ProgressChannel channel;
  channel.Cancel();
  EXPECT_EQ(Walk({src}, 0x8000, &channel), kErrRequestAborted);
  EXPECT_TRUE(m_C.m_Entries.empty());
}

TEST_F(EnumerateTest, ReportsItemsAndCountsWork) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "d");
  test::WriteBytes(src / "f", "");
  ProgressChannel channel;
  ASSERT_EQ(Walk({src}, 0x8000, &channel), kErrSuccess);
  EXPECT_EQ(channel.m_PointsDone.load(), 106u);
  EXPECT_EQ(channel.m_ItemsDone.load(), 2u);
  PumpTexts pump;
  EXPECT_TRUE(pump.Fetch(channel));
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
// 8192-character path buffer allows is walked whole on the walk thread.
TEST_F(EnumerateTest, WalksATreeAsDeepAsThePathBufferAllows) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  const int levels = static_cast<int>((kPathBufferChars - 1 - src.string().size()) / 2) - 2;
  ASSERT_GT(levels, 4000);
  MakeChain(src, "d", levels);
  const ErrorCode result = Walk({src});
  RemoveBelow(open(src.c_str(), O_RDONLY | O_DIRECTORY));
  EXPECT_EQ(result, kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  EXPECT_EQ(m_Stats.Get(Counter::FoldersTotal), static_cast<std::uint64_t>(levels) + 1);
  EXPECT_EQ(m_Stats.Get(Counter::FilesTotal), 1u);
  EXPECT_EQ(m_C.m_Entries.size(), static_cast<std::size_t>(levels) + 1);
  EXPECT_GT(m_C.m_StackBase, 0u);
  EXPECT_LT(m_C.m_StackBase * static_cast<std::uint64_t>(levels), kWalkStackBudget / 4);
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
// thread has, and a deeper nesting stops the walk with 1282.
TEST_F(EnumerateTest, NestingDeeperThanTheStackBudgetStopsWith1282) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  MakeChain(src, "d", 2000);
  std::vector<AnchorPath> anchors{{U16(src.string()), u"/dst", 0, 0, 0}};
  m_C.m_Flags |= 0x8000;
  ErrorCode result = kErrGenFailure;
  platform::WorkerThread thread;
  ASSERT_EQ(thread.Start([&] { result = Enumerate(m_C, anchors, 0, m_Stats, m_Failures, nullptr); }, 512 * 1024),
            kErrSuccess);
  thread.Join();
  RemoveBelow(open(src.c_str(), O_RDONLY | O_DIRECTORY));
  EXPECT_EQ(result, kErrStackGuard);
  EXPECT_GT(m_C.m_StackBase, 0u);
  EXPECT_GT(m_C.m_Entries.size(), 10u);
  EXPECT_LT(m_C.m_Entries.size(), 2000u);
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

namespace tnv {
namespace {

// A volume that answers like a FAT file system: file ids are no identities.
class FatVolume : public VolumeQuery {
 public:
  ErrorCode RootOf(std::u16string_view, std::u16string& root) override {
    root = u"/";
    return kErrSuccess;
  }
  ErrorCode Query(std::u16string_view, platform::VolumeInfo& info) override {
    info.m_Serial = 0x1234;
    info.m_FileSystemName = u"vfat";
    info.m_FileIdsAreIdentities = false;
    return kErrSuccess;
  }
};

TEST(EnumerateVolumeTest, FilesOnAVolumeWithoutIdentitiesGetTheForeignSerialAndAreNumbered) {
  test::TempDir temp;
  test::WriteBytes(temp / "a", "1");
  std::filesystem::create_hard_link(temp / "a", temp / "b");
  FatVolume fat;
  FileInfoContainer c(kNativePathStyle, &fat);
  CopyStatistics stats;
  FailureList failures;
  ASSERT_EQ(Enumerate(c, {{U16(temp.Str()), u"/dst", 0, 0, 0}}, 0, stats, failures, nullptr), kErrSuccess);
  ASSERT_EQ(c.m_Entries.size(), 2u);
  for (const FileInfo* e : c.m_Entries) EXPECT_EQ(e->m_VolumeSerial, kForeignVolumeSerial);
  Prepare(c, kOpSmartCopy, stats);
  EXPECT_EQ(c.m_ForeignStart, 0u);
  EXPECT_EQ(c.m_DirStart, 2u);
  EXPECT_EQ(c.m_Entries[0]->m_FileIndex, 0u);
  EXPECT_EQ(c.m_Entries[1]->m_FileIndex, 1u);
}

}  // namespace
}  // namespace tnv
