// The walk lists every kind of item as what it is: mount points inside a
// tree, dangling junctions, special files (FIFOs, sockets, devices), and
// items it cannot query are counted.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/walk/enumerate.h"
#include "platform/directory_walk.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"
#include "tests/uachelper/capability_drop.h"
#include "tests/support/job_words.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

struct WalkResult {
  ErrorCode m_Result = kErrGenFailure;
  FileInfoContainer m_C;
  CopyStatistics m_Stats;
  FailureList m_Failures;

  const FileInfo* Entry(const fs::path& path) const {
    for (const FileInfo* e : m_C.m_Entries)
      if (e->m_Path.View() == U16(path.string())) return e;
    return nullptr;
  }
  std::string FailureText() const {
    std::string text;
    for (const PathNameStatus& f : m_Failures)
      text += Utf16ToUtf8(f.m_Path) + " kind " + std::to_string(f.m_Kind) + " error " + std::to_string(f.m_Error) + "\n";
    return text;
  }
};

// Walks `source` in backup mode on a walk thread, as the helper does.
void Walk(const fs::path& source, std::uint32_t flags, WalkResult& out) {
  test::AddJobFlags(out.m_C, 0x8000 | flags);
  const std::vector<AnchorPath> anchors{{U16(source.string()), u"/dst", 0, 0, 0}};
  platform::WorkerThread thread;
  ASSERT_EQ(thread.Start([&] { out.m_Result = Enumerate(out.m_C, anchors, out.m_Stats, out.m_Failures, nullptr); }),
            kErrSuccess);
  thread.Join();
}

struct UnrollCase {
  const char* m_Name;
  std::uint32_t m_Flags;
};
const UnrollCase kUnrollCases[] = {{"Plain", 0}, {"Unroll", kFlagUnroll}};
std::string UnrollCaseName(const ::testing::TestParamInfo<UnrollCase>& info) { return info.param.m_Name; }

class WalkLinkKinds : public ::testing::TestWithParam<UnrollCase> {};
INSTANTIATE_TEST_SUITE_P(WithAndWithoutUnroll, WalkLinkKinds, ::testing::ValuesIn(kUnrollCases), UnrollCaseName);

// A junction whose target is gone is still a junction: a directory reparse
// point in the junction block, never a file link or a failed file.
TEST_P(WalkLinkKinds, DanglingJunctionListsAsADirectoryReparsePoint) {
  test::TempDir temp;
  const fs::path src = temp / "src";
  fs::create_directories(src);
  fs::create_symlink("/." + (temp / "gone").string(), src / "dangling");
  WalkResult w;
  Walk(src, GetParam().m_Flags, w);
  ASSERT_EQ(w.m_Result, kErrSuccess);
  EXPECT_TRUE(w.m_Failures.empty()) << w.FailureText();
  const FileInfo* j = w.Entry(src / "dangling");
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->m_Attributes, kAttrReparsePoint | kAttrDirectory);
  EXPECT_EQ(w.m_Stats.Get(Counter::JunctionsTotal), 1u);
  EXPECT_EQ(w.m_Stats.Get(Counter::SymlinksTotal), 0u);
  EXPECT_EQ(w.m_Stats.Get(Counter::FilesTotal), 0u);
}

// A mount point is never a loop, also when it is a bind mount of the file
// system the tree lies on (its volume name is then an ancestor of the tree).
TEST_P(WalkLinkKinds, BindMountOfTheSameFileSystemIsAMountPointNotALoop) {
  test::TempDir temp;
  test::MountCleanup unmount(temp.Path());
  const fs::path src = temp / "src";
  fs::create_directories(src / "m");
  fs::create_directories(temp / "elsewhere");
  test::WriteBytes(temp / "elsewhere" / "f", "x");
  if (::mount((temp / "elsewhere").c_str(), (src / "m").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here (" << std::strerror(errno) << "); needs CAP_SYS_ADMIN";
  WalkResult w;
  Walk(src, GetParam().m_Flags, w);
  ASSERT_EQ(w.m_Result, kErrSuccess);
  for (const PathNameStatus& f : w.m_Failures) EXPECT_NE(f.m_Error, kErrCircularDependency) << w.FailureText();
  const FileInfo* m = w.Entry(src / "m");
  ASSERT_NE(m, nullptr) << w.FailureText();
  if (GetParam().m_Flags == 0) {
    EXPECT_EQ(m->m_Attributes, kAttrReparsePoint | kAttrDirectory);
    EXPECT_EQ(w.m_Stats.Get(Counter::MountPointsTotal), 1u);
    EXPECT_EQ(w.Entry(src / "m" / "f"), nullptr);  // not entered unless told to
  } else {
    EXPECT_EQ(m->m_Attributes, kAttrDirectory);  // walked through as a plain directory
    EXPECT_NE(w.Entry(src / "m" / "f"), nullptr);
  }
}

// Special files: what each is made with, and the type the entry must tell.
struct SpecialCase {
  const char* m_Name;
  mode_t m_Mode;
  dev_t m_Device;
  SpecialFileType m_Type;
  bool m_NeedsRoot;
};
const SpecialCase kSpecialCases[] = {
    {"Fifo", S_IFIFO | 0644, 0, SpecialFileType::Fifo, false},
    {"Socket", S_IFSOCK | 0644, 0, SpecialFileType::Socket, false},
    {"CharacterDevice", S_IFCHR | 0600, makedev(1, 3), SpecialFileType::CharacterDevice, true},
    {"BlockDevice", S_IFBLK | 0600, makedev(7, 200), SpecialFileType::BlockDevice, true},
};
std::string SpecialCaseName(const ::testing::TestParamInfo<SpecialCase>& info) { return info.param.m_Name; }

class WalkSpecialFiles : public ::testing::TestWithParam<SpecialCase> {};
INSTANTIATE_TEST_SUITE_P(EveryKind, WalkSpecialFiles, ::testing::ValuesIn(kSpecialCases), SpecialCaseName);

TEST_P(WalkSpecialFiles, ListsTheItemAsASpecialFileOfItsType) {
  const SpecialCase& c = GetParam();
  test::TempDir temp;
  const fs::path src = temp / "src";
  fs::create_directories(src);
  if (::mknod((src / "node").c_str(), c.m_Mode, c.m_Device) != 0) {
    if (c.m_NeedsRoot) GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno) << ")";
    FAIL() << std::strerror(errno);
  }
  // Never opened: a FIFO opened for reading would block the walk.
  WalkResult w;
  Walk(src, 0, w);
  ASSERT_EQ(w.m_Result, kErrSuccess);
  EXPECT_TRUE(w.m_Failures.empty()) << w.FailureText();
  const FileInfo* node = w.Entry(src / "node");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->m_Attributes & (kAttrNormal | kAttrSpecialFile), kAttrNormal | kAttrSpecialFile);
  EXPECT_EQ(SpecialFileTypeOf(*node), c.m_Type);
  EXPECT_EQ(node->m_FileSize, 0u);
  struct stat st;
  ASSERT_EQ(::lstat((src / "node").c_str(), &st), 0);
  EXPECT_EQ(node->m_FileIndex, st.st_ino);

  // The device number, where the copier asks the source for it.
  platform::ItemStatus status;
  ASSERT_EQ(platform::StatusOfPath(U16((src / "node").string()), false, status), kErrSuccess);
  EXPECT_EQ(status.m_SpecialDevice, (static_cast<std::uint64_t>(major(st.st_rdev)) << 32) | minor(st.st_rdev));
}

TEST(WalkSpecialFiles, PlainFilesAndDirectoriesAreNoSpecialFiles) {
  test::TempDir temp;
  const fs::path src = temp / "src";
  fs::create_directories(src / "d");
  test::WriteBytes(src / "f", "x");
  WalkResult w;
  Walk(src, 0, w);
  ASSERT_EQ(w.m_Result, kErrSuccess);
  EXPECT_EQ(w.Entry(src / "f")->m_Attributes, kAttrNormal);
  EXPECT_EQ(SpecialFileTypeOf(*w.Entry(src / "f")), SpecialFileType::None);
  EXPECT_EQ(SpecialFileTypeOf(*w.Entry(src / "d")), SpecialFileType::None);
}

// A folder that may be read but not searched: its names are listed, but the
// status of each item is refused. Each such item is a failed file.
TEST(WalkFailures, ItemWhoseStatusIsRefusedCountsAsAFailedFile) {
  test::TempDir temp;
  const fs::path src = temp / "src";
  fs::create_directories(src / "unsearchable");
  test::WriteBytes(src / "unsearchable" / "a", "12");
  test::WriteBytes(src / "unsearchable" / "b", "345");
  test::WriteBytes(src / "ok", "x");
  ASSERT_EQ(::chmod((src / "unsearchable").c_str(), 0644), 0);
  // Root searches every folder: the walk thread runs without capabilities.
  const bool dropped = geteuid() != 0 || test::DropEffectiveCapabilities();
  WalkResult w;
  if (dropped) Walk(src, 0, w);
  if (geteuid() == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) == 0) {
      for (auto& d : data) d.effective = d.permitted;
      (void)::syscall(SYS_capset, &header, data);  // back as before; a failure only affects later tests
    }
  }
  ::chmod((src / "unsearchable").c_str(), 0755);
  if (!dropped) GTEST_SKIP() << "cannot drop the capabilities that search every folder";
  ASSERT_EQ(w.m_Result, kErrSuccess);
  std::size_t refused = 0;
  for (const PathNameStatus& f : w.m_Failures) {
    if (f.m_Kind == kFailWalkFile && f.m_Error == kErrAccessDenied) ++refused;
  }
  EXPECT_EQ(refused, 2u) << w.FailureText();
  EXPECT_EQ(w.m_Stats.Get(Counter::FilesFailed), 2u);
  EXPECT_EQ(w.m_Stats.Get(Counter::FilesTotal), 3u);  // the two refused and "ok"
}

}  // namespace
}  // namespace tnv
