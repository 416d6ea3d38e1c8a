// Mount points inside a SOURCE tree, run through tnv as root runs it: by
// default their trees are copied as folders and files (compared with what
// cp -a makes of the same tree), -x leaves them out and counts them, and
// --mounts=replicate mounts exactly the source mount's own tree. Checked with
// the kernel's mount table, lstat and content compares. Runs where this
// process may mount; every mount is undone when the test ends, also on
// failure.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

#ifdef TNV_EXE_tnv

namespace tnv {
namespace {

namespace fs = std::filesystem;

// One line of /proc/self/mountinfo: the file system's device and the
// directory of it that is mounted (its root within the file system).
struct MountRecord {
  std::string m_Device;  // "major:minor"
  std::string m_Root;
};

// The mount whose mount point is `dir`, the topmost when there are several;
// false when none is.
bool MountAt(const fs::path& dir, MountRecord& out) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point != dir.string()) continue;
    out = MountRecord{device, root};
    found = true;
  }
  return found;
}

// A tree as lstat and the file contents show it: each name's kind, content
// or link text, and for a file the first name (in name order) of its
// hard-link group, so that two trees compare equal exactly when they have
// the same names, contents and link groups.
std::map<std::string, std::string> Describe(const fs::path& root) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::map<std::pair<dev_t, ino_t>, std::string> groups;
  std::map<std::string, std::string> out;
  for (const fs::path& path : paths) {
    const std::string name = path.lexically_relative(root).string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      out[name] = "gone";
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      out[name] = "dir";
    } else if (S_ISLNK(st.st_mode)) {
      out[name] = "link " + fs::read_symlink(path).string();
    } else {
      const auto [group, added] = groups.emplace(std::make_pair(st.st_dev, st.st_ino), name);
      out[name] = "file " + test::ReadBytes(path) + " group " + group->second;
    }
  }
  return out;
}

// The log's text (UTF-16LE) with its ASCII characters kept, enough for the
// test's own paths.
std::string AsciiOfLog(const fs::path& path) {
  const std::string bytes = test::ReadBytes(path);
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] == 0 && bytes[i] != 0) out.push_back(bytes[i]);
  return out;
}

// The value in the report table's `row` under the column headed `column`
// ("" when the row or column is missing).
std::string TableCell(const std::string& report, const std::string& row, const std::string& column) {
  std::istringstream lines(report);
  std::string line;
  std::vector<std::string> header;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> cells;
    for (std::string word; words >> word;) cells.push_back(word);
    if (!cells.empty() && cells[0] == "Total") header = cells;
    if (cells.empty() || cells[0] != row) continue;
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == column && i + 1 < cells.size()) return cells[i + 1];
  }
  return "";
}

class TnvMountsTest : public test::TnvFixture {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    // SOURCE: a file, a bind mount of a folder elsewhere with a hard-link
    // pair, and two fresh tmpfs volumes whose first files get the same
    // inode number.
    fs::create_directories(P("src"));
    test::WriteBytes(P("src/top"), "top");
    fs::create_directories(P("other/deep"));
    test::WriteBytes(P("other/f"), "bound");
    fs::create_hard_link(P("other/f"), P("other/g"));
    test::WriteBytes(P("other/deep/h"), "deep");
    fs::create_directories(P("src/mnt"));
    std::string why;
    for (const char* volume : {"src/tm1", "src/tm2"}) {
      if (!test::MountTmpfs(P(volume), why)) GTEST_SKIP() << why;
      test::WriteBytes(P(volume) / "x", volume);
    }
    if (::mount(S("other").c_str(), S("src/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "cannot bind-mount here (" << std::strerror(errno) << ")";
  }

  // What cp -a makes of SOURCE, the reference of the default.
  fs::path CopiedByCp() {
    const test::RunResult cp = test::RunProgram({"/bin/cp", "-a", S("src"), S("cp")});
    EXPECT_EQ(cp.m_ExitCode, 0) << cp.m_Stderr;
    return P("cp");
  }

  test::MountCleanup m_Cleanup{m_Temp.Path()};
};

TEST_F(TnvMountsTest, CopyTakesTheMountedTreesInAsCpDoes) {
  struct stat one {}, two {};
  ASSERT_EQ(::lstat(S("src/tm1/x").c_str(), &one), 0);
  ASSERT_EQ(::lstat(S("src/tm2/x").c_str(), &two), 0);
  const test::RunResult r = Tnv({"copy", "-T", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  // Nothing is mounted below the copy: its folders are its own.
  EXPECT_EQ(test::MountPointsBelow(P("dst")), std::vector<std::string>());
  EXPECT_EQ(Describe(P("dst")), Describe(CopiedByCp()));
  EXPECT_EQ(test::ReadBytes(P("dst/mnt/deep/h")), "deep");
  // The files of two volumes never join one hard-link group, whatever their
  // inode numbers.
  struct stat copied {};
  ASSERT_EQ(::lstat(S("dst/tm1/x").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_nlink, 1u) << "source inodes " << one.st_ino << " and " << two.st_ino;
  EXPECT_EQ(test::ReadBytes(P("dst/tm2/x")), "src/tm2");
}

TEST_F(TnvMountsTest, MirrorOntoACopyKeepsTheMountedContent) {
  ASSERT_EQ(Tnv({"copy", "-T", S("src"), S("dst")}).m_ExitCode, 0);
  test::WriteBytes(P("other/new"), "new");
  const test::RunResult r = Tnv({"mirror", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  EXPECT_EQ(test::MountPointsBelow(P("dst")), std::vector<std::string>());
  EXPECT_EQ(Describe(P("dst")), Describe(CopiedByCp()));
  EXPECT_EQ(test::ReadBytes(P("dst/mnt/new")), "new");
}

// -x on each command that takes a SOURCE tree: the three mount points are
// left out, logged with "#m" and counted in the Mount point row.
struct LeaveOutCase {
  const char* m_Name;
  std::vector<std::string> m_Args;  // before SOURCE and DEST
  const char* m_Destination;        // where SOURCE's copy lands, below DEST
};

class TnvMountsLeaveOutTest : public TnvMountsTest, public testing::WithParamInterface<LeaveOutCase> {};

TEST_P(TnvMountsLeaveOutTest, MountPointsAreLeftOutAndCounted) {
  const LeaveOutCase& c = GetParam();
  std::vector<std::string> args = c.m_Args;
  args.insert(args.end(), {"--log-format=utf16", "--log", S("log.txt"), S("src"), S("dst")});
  const test::RunResult r = Tnv(args);
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  fs::path copy = P("dst");
  if (std::string(c.m_Destination) == "*") {
    ASSERT_TRUE(fs::is_directory(copy));
    copy = fs::directory_iterator(copy)->path();  // the one dated backup
  } else {
    copy /= c.m_Destination;
  }
  EXPECT_EQ(test::ReadBytes(copy / "top"), "top");
  for (const char* name : {"mnt", "tm1", "tm2"}) {
    struct stat st {};
    EXPECT_NE(::lstat((copy / name).c_str(), &st), 0) << name;
  }
  EXPECT_EQ(test::MountPointsBelow(P("dst")), std::vector<std::string>());
  // The row: three mount points, all of them excluded.
  EXPECT_EQ(TableCell(r.m_Stdout, "MountPnt:", "Total"), "3") << r.m_Stdout;
  EXPECT_EQ(TableCell(r.m_Stdout, "MountPnt:", "Excluded"), "3") << r.m_Stdout;
  const std::string log = AsciiOfLog(P("log.txt"));
  for (const char* name : {"mnt", "tm1", "tm2"})
    EXPECT_NE(log.find("#m " + S("src") + "/" + name), std::string::npos) << name << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Commands, TnvMountsLeaveOutTest,
                         testing::Values(LeaveOutCase{"copy", {"copy", "-x", "-T"}, ""},
                                         LeaveOutCase{"clone", {"clone", "--one-file-system", "-T"}, ""},
                                         LeaveOutCase{"mirror", {"mirror", "-x"}, ""},
                                         LeaveOutCase{"backup", {"backup", "--mounts=leave-out"}, "*"}),
                         [](const auto& c) { return std::string(c.param.m_Name); });

TEST_F(TnvMountsTest, ReplicateMountsTheSourceMountsOwnTree) {
  const test::RunResult r = Tnv({"copy", "--mounts=replicate", "-T", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  for (const char* name : {"mnt", "tm1", "tm2"}) {
    MountRecord source, made;
    ASSERT_TRUE(MountAt(P("src") / name, source)) << name;
    ASSERT_TRUE(MountAt(P("dst") / name, made)) << name << " is not mounted\n" << r.m_Stdout;
    EXPECT_EQ(made.m_Device, source.m_Device) << name;
    EXPECT_EQ(made.m_Root, source.m_Root) << name;
  }
  EXPECT_EQ(test::ReadBytes(P("dst/mnt/f")), "bound");
  EXPECT_EQ(test::ReadBytes(P("dst/tm2/x")), "src/tm2");
}

}  // namespace
}  // namespace tnv

#endif  // TNV_EXE_tnv
