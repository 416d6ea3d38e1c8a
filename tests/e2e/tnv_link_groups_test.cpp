// What a second run must bring over when the source's hard-link groups, its
// folders' contents or its linked symbolic links changed between two runs:
// tnv mirror and tnv backup run as a user runs them, and the helper's
// hard-link mirror record run on its own argument file, the results read
// back with lstat, readlink and the inode partition, and held against
// `rsync -aH --delete` on the same trees where rsync is installed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/driver_harness.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/support/job_words.h"
#include "tests/support/log_file.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

// The codes ("+f", "*h", ...) of the log lines that name `path`.
std::multiset<std::string> LoggedCodes(const std::vector<std::string>& lines, const std::string& path) {
  std::multiset<std::string> codes;
  for (const std::string& line : lines) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, std::string::npos, path) == 0)
      codes.insert(line.substr(0, space));
  }
  return codes;
}

// The second name takes the first one's file, as `ln -f first second` does.
void JoinTheNames(const fs::path& first, const fs::path& second) {
  ASSERT_EQ(::unlink(second.c_str()), 0) << second;
  ASSERT_EQ(::link(first.c_str(), second.c_str()), 0) << second;
}

// The name becomes a file of its own with the same bytes, mode and time.
void SplitName(const fs::path& name) {
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0) << name;
  const std::string bytes = ReadBytes(name);
  ASSERT_EQ(::unlink(name.c_str()), 0) << name;
  WriteBytes(name, bytes);
  ASSERT_EQ(::chmod(name.c_str(), st.st_mode & 07777), 0);
  SetTime(name, st.st_mtim);
}

bool RsyncInstalled() { return ::access("/usr/bin/rsync", X_OK) == 0; }

#ifdef TNV_EXE_tnv

// --- Hard-link groups joined or split in the source -------------------------

struct GroupChangeCase {
  const char* m_Name;
  bool m_Backup;  // tnv backup instead of tnv mirror
  bool m_Join;    // the source joins two equal files; else it splits a group
};

const GroupChangeCase kGroupChangeCases[] = {
    {"MirrorJoins", false, true},
    {"MirrorSplits", false, false},
    {"BackupJoins", true, true},
    {"BackupSplits", true, false},
};

void PrintTo(const GroupChangeCase& c, std::ostream* out) { *out << c.m_Name; }

std::string GroupChangeName(const testing::TestParamInfo<GroupChangeCase>& c) { return c.param.m_Name; }

class TnvLinkGroupChangeTest : public TnvFixture, public testing::WithParamInterface<GroupChangeCase> {
 protected:
  // Two names with equal bytes and times in two folders, joined or not, and
  // a file beside them that nothing changes.
  void MakeTree(const fs::path& root, bool joined) {
    MakeFile(root / "one" / "a.dat", "equal bytes\n", 0644, 5);
    if (joined)
      AddHardLink(root / "one" / "a.dat", root / "two" / "b.dat");
    else
      MakeFile(root / "two" / "b.dat", "equal bytes\n", 0644, 5);
    MakeFile(root / "c.txt", "alone\n", 0644, 7);
  }
  void Change(const fs::path& root, bool join) {
    if (join)
      JoinTheNames(root / "one" / "a.dat", root / "two" / "b.dat");
    else
      SplitName(root / "two" / "b.dat");
  }
  // The folder the last run wrote into.
  fs::path Target(bool backup) const {
    if (!backup) return P("dst");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(P("vault")))
      if (entry.is_directory()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found.empty() ? P("vault") : found.back();
  }
};

TEST_P(TnvLinkGroupChangeTest, TheNextRunTakesOverTheSourcesGroups) {
  const GroupChangeCase& c = GetParam();
  const std::string command = c.m_Backup ? "backup" : "mirror";
  const std::string to = c.m_Backup ? S("vault") : S("dst");
  MakeTree(P("src"), !c.m_Join);
  ASSERT_EQ(Tnv({command, "--quiet", S("src"), to}).m_ExitCode, 0);
  Change(P("src"), c.m_Join);
  if (c.m_Backup) ::sleep(1);  // a backup's name is to the second
  const RunResult second = Tnv({command, "--quiet", "--log", S("second.log"), S("src"), to});
  ASSERT_EQ(second.m_ExitCode, 0) << second.m_Stdout << second.m_Stderr;

  const fs::path target = Target(c.m_Backup);
  const OracleTree source = Scan(P("src"));
  const OracleTree copy = Scan(target);
  EXPECT_EQ(LinkPartition(copy), LinkPartition(source));
  ExpectSameItems(source, copy, "second run", /*directoryTimes=*/false);

  // The log says what became of the group: the second name linked to the
  // first, or one of the two names a copy of its own.
  const std::vector<std::string> lines = LogLines(P("second.log"));
  const std::string a = (target / "one" / "a.dat").string();
  const std::string b = (target / "two" / "b.dat").string();
  if (c.m_Join) {
    // (A backup logs the clone of the last backup's name before it.)
    EXPECT_EQ(LoggedCodes(lines, b).count("*h"), 1u) << b;
    EXPECT_EQ(LoggedCodes(lines, b).count("+f"), 0u) << b;
  } else {
    std::multiset<std::string> both = LoggedCodes(lines, a);
    both.merge(LoggedCodes(lines, b));
    // One of them, or both when copy threads take the two groups at once.
    EXPECT_GE(both.count("+f"), 1u) << a << " or " << b << " copied";
  }

  // rsync -aH --delete joins as well; a split it does not see (its quick
  // check finds both names unchanged), so there it is no measure.
  if (!c.m_Backup && c.m_Join && RsyncInstalled()) {
    MakeTree(P("rsrc"), !c.m_Join);
    const std::string from = S("rsrc") + "/";
    ASSERT_EQ(RunProgram({"/usr/bin/rsync", "-aH", "--delete", from, S("rdst")}).m_ExitCode, 0);
    Change(P("rsrc"), c.m_Join);
    ASSERT_EQ(RunProgram({"/usr/bin/rsync", "-aH", "--delete", from, S("rdst")}).m_ExitCode, 0);
    EXPECT_EQ(LinkPartition(copy), LinkPartition(Scan(P("rdst")))) << "rsync -aH --delete groups otherwise";
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, TnvLinkGroupChangeTest, testing::ValuesIn(kGroupChangeCases), GroupChangeName);

// --- Folder times after removals and replacements ---------------------------

struct FolderTimeCase {
  const char* m_Name;
  std::function<void(const fs::path&)> m_Change;  // inside the folder "d"
};

const FolderTimeCase kFolderTimeCases[] = {
    {"FileRemoved", [](const fs::path& d) { fs::remove(d / "gone.txt"); }},
    {"LinkRemoved", [](const fs::path& d) { fs::remove(d / "link"); }},
    {"FolderRemoved", [](const fs::path& d) { fs::remove_all(d / "sub"); }},
    {"FileReplacedByFolder",
     [](const fs::path& d) {
       fs::remove(d / "gone.txt");
       fs::create_directories(d / "gone.txt");
     }},
    {"FolderReplacedByFile",
     [](const fs::path& d) {
       fs::remove_all(d / "sub");
       MakeFile(d / "sub", "now a file\n", 0644, 9);
     }},
};

void PrintTo(const FolderTimeCase& c, std::ostream* out) { *out << c.m_Name; }

std::string FolderTimeName(const testing::TestParamInfo<FolderTimeCase>& c) { return c.param.m_Name; }

class TnvFolderTimeTest : public TnvFixture, public testing::WithParamInterface<FolderTimeCase> {
 protected:
  static void MakeTree(const fs::path& root) {
    MakeFile(root / "d" / "keep.txt", "kept\n");
    MakeFile(root / "d" / "gone.txt", "gone\n", 0644, 3);
    MakeFile(root / "d" / "sub" / "inner.txt", "inner\n", 0644, 4);
    MakeSymlink("keep.txt", root / "d" / "link");
    FixDirectoryTimes(root);
  }
  // The change, with every folder's time set back to the fixed one: the
  // second run finds "d" unchanged.
  static void Change(const fs::path& root, const FolderTimeCase& c) {
    c.m_Change(root / "d");
    FixDirectoryTimes(root);
  }
};

// The destination's walk found "d" unchanged; the removal or the replacement
// inside it moved its time, which the times pass gives back.
TEST_P(TnvFolderTimeTest, AFolderKeepsItsSourcesTimeAfterItsContentChanged) {
  const FolderTimeCase& c = GetParam();
  MakeTree(P("src"));
  ASSERT_EQ(Tnv({"mirror", "--quiet", S("src"), S("dst")}).m_ExitCode, 0);
  Change(P("src"), c);
  const RunResult second = Tnv({"mirror", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(second.m_ExitCode, 0) << second.m_Stdout << second.m_Stderr;
  ExpectSameItems(Scan(P("src")), Scan(P("dst")), "second mirror");

  if (RsyncInstalled()) {
    MakeTree(P("rsrc"));
    const std::string from = S("rsrc") + "/";
    ASSERT_EQ(RunProgram({"/usr/bin/rsync", "-aH", "--delete", from, S("rdst")}).m_ExitCode, 0);
    Change(P("rsrc"), c);
    ASSERT_EQ(RunProgram({"/usr/bin/rsync", "-aH", "--delete", from, S("rdst")}).m_ExitCode, 0);
    EXPECT_EQ(Scan(P("dst")).at("d").m_MtimeNs, Scan(P("rdst")).at("d").m_MtimeNs)
        << "rsync -aH --delete leaves the folder another time";
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, TnvFolderTimeTest, testing::ValuesIn(kFolderTimeCases), FolderTimeName);

// --- A symbolic link with two names ------------------------------------------

struct SymlinkGroupCase {
  const char* m_Name;
  const char* m_Command;
  bool m_Again;  // a second run over the first one's result
};

const SymlinkGroupCase kSymlinkGroupCases[] = {
    {"Copy", "copy", false},
    {"Mirror", "mirror", false},
    {"MirrorAgain", "mirror", true},
};

void PrintTo(const SymlinkGroupCase& c, std::ostream* out) { *out << c.m_Name; }

std::string SymlinkGroupName(const testing::TestParamInfo<SymlinkGroupCase>& c) { return c.param.m_Name; }

class TnvSymlinkGroupTest : public TnvFixture, public testing::WithParamInterface<SymlinkGroupCase> {};

// The copy and the mirror make the second name a name of the first one's
// link, and a second mirror leaves the two names as they are.
TEST_P(TnvSymlinkGroupTest, TwoNamesOfOneLinkStayOneLink) {
  const SymlinkGroupCase& c = GetParam();
  MakeFile(P("src/a.txt"), "alpha\n");
  MakeSymlink("a.txt", P("src/l1"));
  // link(2) on a symbolic link names the link itself, not what it leads to.
  ASSERT_EQ(::linkat(AT_FDCWD, S("src/l1").c_str(), AT_FDCWD, S("src/sub/l2").c_str(), 0), -1);
  fs::create_directories(P("src/sub"));
  ASSERT_EQ(::linkat(AT_FDCWD, S("src/l1").c_str(), AT_FDCWD, S("src/sub/l2").c_str(), 0), 0);
  FixDirectoryTimes(P("src"));
  const std::vector<std::string> args =
      std::string(c.m_Command) == "copy" ? std::vector<std::string>{c.m_Command, "--quiet", "-T", S("src"), S("dst")}
                                         : std::vector<std::string>{c.m_Command, "--quiet", S("src"), S("dst")};
  ASSERT_EQ(Tnv(args).m_ExitCode, 0);
  if (c.m_Again) {
    const RunResult again = Tnv(args);
    ASSERT_EQ(again.m_ExitCode, 0) << again.m_Stdout << again.m_Stderr;
  }
  struct stat l1 {}, l2 {};
  ASSERT_EQ(::lstat(S("dst/l1").c_str(), &l1), 0);
  ASSERT_EQ(::lstat(S("dst/sub/l2").c_str(), &l2), 0);
  EXPECT_TRUE(S_ISLNK(l1.st_mode));
  EXPECT_EQ(l1.st_ino, l2.st_ino) << "the two names became two links";
  EXPECT_EQ(l1.st_nlink, 2u);
  EXPECT_EQ(Scan(P("dst")).at("sub/l2").m_Link, "a.txt");
}

INSTANTIATE_TEST_SUITE_P(Commands, TnvSymlinkGroupTest, testing::ValuesIn(kSymlinkGroupCases), SymlinkGroupName);

#endif  // TNV_EXE_tnv

#ifdef TNV_EXE_TnvUacHelper

// --- The helper's hard-link mirror and its re-link mode ----------------------

class HelperLinkMirrorTest : public testing::Test {
 protected:
  fs::path Src() const { return m_H.Dir() / "src"; }
  fs::path Dst() const { return m_H.Dir() / "dst"; }

  // One `w` record over src and dst with the given second option word.
  RunResult Mirror(std::uint32_t flags2) {
    FileInfoContainer source, destination;
    AddAnchor(source, Src(), Dst());
    AddJobFlags(source, kJobWalk | kJobKeepRelativeLinks, kJobLog | flags2);
    AddAnchor(destination, Dst(), Src());
    AddJobFlags(destination, kJobWalk, flags2);
    std::error_code ignored;
    fs::remove(m_H.LogPath(), ignored);
    return m_H.Run(m_H.Record('w') + m_H.Job(source) + m_H.Job(destination) + DriverHarness::NoPlace());
  }

  DriverHarness m_H;
};

// Links and empty folders carry no file the mirror could link: they are kept
// when they are what the source holds, and every run leaves the same tree.
TEST_F(HelperLinkMirrorTest, FourRunsLeaveTheSameLinksAndFolders) {
  MakeFile(Src() / "f.txt", "file\n");
  MakeFile(Src() / "sub" / "g.txt", "g\n", 0644, 2);
  MakeSymlink("f.txt", Src() / "to-f");
  MakeSymlink("sub", Src() / "to-sub");
  fs::create_directories(Src() / "empty");
  FixDirectoryTimes(Src());
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunResult r = Mirror(kFlags2LinkFiles);
    ASSERT_NE(r.m_ExitCode, -1) << r.m_Stderr;
    const OracleTree dst = Scan(Dst());
    for (const char* name : {"to-f", "to-sub", "empty", "sub", "f.txt", "sub/g.txt"})
      EXPECT_EQ(dst.count(name), 1u) << name << " is missing";
    if (dst.count("to-f") != 0) {
      EXPECT_EQ(dst.at("to-f").m_Link, "f.txt");
    }
    if (dst.count("f.txt") != 0) {
      EXPECT_EQ(dst.at("f.txt").m_Inode, Scan(Src()).at("f.txt").m_Inode);
    }
    // No item is both removed and "present" in one run's log.
    const std::vector<std::string> lines = m_H.LogLines();
    for (const char* name : {"to-f", "to-sub", "empty", "sub"}) {
      const std::multiset<std::string> codes = LoggedCodes(lines, (Dst() / name).string());
      const bool removed = std::any_of(codes.begin(), codes.end(), [](const std::string& s) { return s[0] == '-'; });
      const bool present = std::any_of(codes.begin(), codes.end(), [](const std::string& s) { return s[0] == '='; });
      EXPECT_FALSE(removed && present) << name;
      if (run > 1) {
        EXPECT_FALSE(removed) << name << " removed though the source holds it unchanged";
      }
    }
  }
}

// Re-linking makes the unchanged destination file's names names of the
// source file: a name the mirror removed in the same run stays removed.
TEST_F(HelperLinkMirrorTest, RelinkingLeavesARemovedNameRemoved) {
  MakeFile(Src() / "a.dat", "shared bytes\n");
  MakeFile(Dst() / "a.dat", "shared bytes\n");
  AddHardLink(Dst() / "a.dat", Dst() / "extra.dat");  // a name of the same file the source has not
  const RunResult r = Mirror(kFlags2Relink);
  ASSERT_NE(r.m_ExitCode, -1) << r.m_Stderr;
  struct stat st {};
  EXPECT_NE(::lstat((Dst() / "extra.dat").c_str(), &st), 0) << "the removed name came back";
  ASSERT_EQ(::lstat((Dst() / "a.dat").c_str(), &st), 0);
  struct stat source {};
  ASSERT_EQ(::lstat((Src() / "a.dat").c_str(), &source), 0);
  EXPECT_EQ(st.st_ino, source.st_ino) << "a.dat is re-linked to the source's file";
  const std::vector<std::string> lines = m_H.LogLines();
  EXPECT_EQ(LoggedCodes(lines, (Dst() / "extra.dat").string()), std::multiset<std::string>{"-f"});
}

#endif  // TNV_EXE_TnvUacHelper

}  // namespace
}  // namespace tnv::test
