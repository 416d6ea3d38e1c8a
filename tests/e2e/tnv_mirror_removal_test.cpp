// What a mirror removes at its destination, run as a user runs it: nothing
// below a source folder the walk could not list (tnv mirror, tnv backup and
// the helper's mirror record), a source root that cannot be listed refused
// before anything changes, and --max-delete. Checked with lstat and the
// files' bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/driver_harness.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/e2e/without_read_rights.h"
#include "tests/support/job_words.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// Folder modes that keep a walk from knowing what a folder holds.
struct LockCase {
  const char* m_Name;
  unsigned m_Mode;
};

const LockCase kLockCases[] = {
    {"NeitherListedNorSearched", 0000},
    {"ListedButNotSearched", 0555 & ~0111},  // names without their status
    {"SearchedButNotListed", 0311},
};

std::string LockCaseName(const testing::TestParamInfo<LockCase>& c) { return c.param.m_Name; }

class TnvMirrorRemovalTest : public TnvFixture {
 protected:
  void TearDown() override {
    // Rights back, so that the folder can be cleaned away by anyone.
    for (const fs::path& locked : m_Locked) ::chmod(locked.c_str(), 0755);
  }

  // Takes `mode` on the folder; false (with m_Why) when a program run
  // through WithoutReadRights could still see into it.
  bool Lock(const fs::path& folder, const fs::path& item, unsigned mode) {
    m_Locked.push_back(folder);
    if (::chmod(folder.c_str(), mode) != 0) {
      m_Why = "cannot change the folder's mode";
      return false;
    }
    m_Why = WhyStillReadable(folder, item);
    return m_Why.empty();
  }

  RunResult TnvWithoutReadRights(std::vector<std::string> args) const {
    args.insert(args.begin(), TNV_EXE_tnv);
    return RunProgram(WithoutReadRights(args), {{"TARNVELL_REGISTRY_DIR", (m_Temp / "registry").string()},
                                                {"TMPDIR", (m_Temp / "tmp").string()}});
  }

  // A source and a destination that was its mirror before the source moved
  // on: dst/sub holds what src/sub had and more, and dst has extras of its
  // own beside it.
  void MakeTrees() {
    MakeFile(P("src/a.txt"), "alpha\n");
    MakeFile(P("src/new.txt"), "new\n");
    MakeFile(P("src/sub/s.txt"), "s, changed\n");
    MakeFile(P("src/other/o.txt"), "o\n");
    MakeFile(P("dst/a.txt"), "alpha\n");
    MakeFile(P("dst/sub/s.txt"), "s\n");
    MakeFile(P("dst/sub/old.txt"), "old\n");
    MakeFile(P("dst/sub/deeper/d.txt"), "deep\n");
    MakeFile(P("dst/other/o.txt"), "o\n");
    MakeFile(P("dst/other/gone.txt"), "gone\n");
    MakeFile(P("dst/extra.txt"), "extra\n");
  }

  std::vector<fs::path> m_Locked;
  std::string m_Why;
};

class TnvMirrorUnreadableTest : public TnvMirrorRemovalTest, public testing::WithParamInterface<LockCase> {};

// What the walk could not list is unknown, not empty: its counterpart is
// kept whole, the failure is reported and everything else is mirrored.
TEST_P(TnvMirrorUnreadableTest, TheCounterpartOfAnUnreadableSourceFolderIsKeptWhole) {
  MakeTrees();
  if (!Lock(P("src/sub"), P("src/sub/s.txt"), GetParam().m_Mode)) GTEST_SKIP() << m_Why;
  const RunResult r = TnvWithoutReadRights({"mirror", "--quiet", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find(S("src/sub")), std::string::npos) << r.m_Stderr;

  EXPECT_EQ(ReadBytes(P("dst/sub/s.txt")), "s\n");
  EXPECT_EQ(ReadBytes(P("dst/sub/old.txt")), "old\n");
  EXPECT_EQ(ReadBytes(P("dst/sub/deeper/d.txt")), "deep\n");
  struct stat st {};
  EXPECT_NE(::lstat(P("dst/extra.txt").c_str(), &st), 0) << "an extra beside it still goes";
  EXPECT_NE(::lstat(P("dst/other/gone.txt").c_str(), &st), 0) << "an extra in a readable folder still goes";
  EXPECT_EQ(ReadBytes(P("dst/new.txt")), "new\n");
  EXPECT_EQ(ReadBytes(P("dst/other/o.txt")), "o\n");
}

// A mirror of a root it cannot list would remove the whole destination.
TEST_P(TnvMirrorUnreadableTest, AnUnreadableSourceRootIsRefusedAndNothingChanges) {
  MakeTrees();
  const OracleTree before = Scan(P("dst"));
  if (!Lock(P("src"), P("src/a.txt"), GetParam().m_Mode)) GTEST_SKIP() << m_Why;
  const RunResult r = TnvWithoutReadRights({"mirror", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 2) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("tnv mirror: SOURCE '" + S("src") + "' cannot be read: permission denied"),
            std::string::npos)
      << r.m_Stderr;
  ExpectSameItems(before, Scan(P("dst")), "untouched destination");
}

// A backup of a root it cannot list would be the last backup whole, taken
// for a finished one: refused before anything is made in the vault.
TEST_P(TnvMirrorUnreadableTest, ABackupOfAnUnreadableSourceRootIsRefusedAndNothingIsMade) {
  MakeFile(P("src/a.txt"), "alpha\n");
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  const OracleTree before = Scan(P("vault"));
  ::sleep(1);  // backup names are to the second: a new one would be another
  if (!Lock(P("src"), P("src/a.txt"), GetParam().m_Mode)) GTEST_SKIP() << m_Why;
  const RunResult r = TnvWithoutReadRights({"backup", S("src"), S("vault")});
  EXPECT_EQ(r.m_ExitCode, 2) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("tnv backup: SOURCE '" + S("src") + "' cannot be read: permission denied"),
            std::string::npos)
      << r.m_Stderr;
  ExpectSameItems(before, Scan(P("vault")), "untouched vault");
}

// A backup mirrors the source onto the clone of the last backup: what the
// walk could not see of the source stays as the last backup had it.
TEST_P(TnvMirrorUnreadableTest, ABackupKeepsTheLastBackupsCopyOfAnUnreadableFolder) {
  MakeFile(P("src/a.txt"), "alpha\n");
  MakeFile(P("src/sub/s.txt"), "s\n");
  MakeFile(P("src/sub/deeper/d.txt"), "deep\n");
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  std::vector<fs::path> backups;
  for (const fs::directory_entry& e : fs::directory_iterator(P("vault"))) backups.push_back(e.path());
  ASSERT_EQ(backups.size(), 1u);
  // Backup names are to the second: the next one must be another.
  ::sleep(1);
  MakeFile(P("src/b.txt"), "beta\n");
  if (!Lock(P("src/sub"), P("src/sub/s.txt"), GetParam().m_Mode)) GTEST_SKIP() << m_Why;
  const RunResult r = TnvWithoutReadRights({"backup", "--quiet", S("src"), S("vault")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stdout << r.m_Stderr;

  fs::path latest;
  for (const fs::directory_entry& e : fs::directory_iterator(P("vault")))
    if (e.path() != backups.front()) latest = e.path();
  ASSERT_FALSE(latest.empty());
  EXPECT_EQ(ReadBytes(latest / "sub" / "s.txt"), "s\n");
  EXPECT_EQ(ReadBytes(latest / "sub" / "deeper" / "d.txt"), "deep\n");
  EXPECT_EQ(ReadBytes(latest / "b.txt"), "beta\n");
  EXPECT_EQ(ReadBytes(backups.front() / "sub" / "s.txt"), "s\n") << "an earlier backup is never changed";
}

// An argument file has no field for the folders the walk could not list:
// the helper running it would remove below them, so none is written.
TEST_P(TnvMirrorUnreadableTest, AnArgumentFileIsRefusedForAnUnreadableSourceFolder) {
  MakeTrees();
  if (!Lock(P("src/sub"), P("src/sub/s.txt"), GetParam().m_Mode)) GTEST_SKIP() << m_Why;
  const RunResult r = TnvWithoutReadRights({"mirror", "--argument-file", S("args"), S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("'" + S("src/sub") + "'"), std::string::npos) << r.m_Stderr;
  struct stat st {};
  EXPECT_NE(::lstat(P("args").c_str(), &st), 0) << "no argument file, not even a part of one";
}

#ifdef TNV_EXE_TnvUacHelper
// The helper's mirror record, walking both trees itself.
TEST_P(TnvMirrorUnreadableTest, TheHelpersMirrorKeepsTheCounterpartOfAnUnreadableFolder) {
  MakeTrees();
  if (!Lock(P("src/sub"), P("src/sub/s.txt"), GetParam().m_Mode)) GTEST_SKIP() << m_Why;
  DriverHarness h;
  FileInfoContainer source, destination;
  AddAnchor(source, P("src"), P("dst"));
  AddJobFlags(source, kJobWalk | kJobKeepRelativeLinks, kJobLog);
  AddAnchor(destination, P("dst"), P("src"));
  AddJobFlags(destination, kJobWalk);
  const fs::path args = h.WriteArgs(h.Record('w') + h.Job(source) + h.Job(destination) + DriverHarness::NoPlace());
  const RunResult r = RunProgram(WithoutReadRights({TNV_EXE_TnvUacHelper, args.string()}), h.Environment());
  EXPECT_NE(r.m_ExitCode, -1) << r.m_Stderr;

  EXPECT_EQ(ReadBytes(P("dst/sub/s.txt")), "s\n");
  EXPECT_EQ(ReadBytes(P("dst/sub/old.txt")), "old\n");
  EXPECT_EQ(ReadBytes(P("dst/sub/deeper/d.txt")), "deep\n");
  struct stat st {};
  EXPECT_NE(::lstat(P("dst/extra.txt").c_str(), &st), 0);
  EXPECT_NE(::lstat(P("dst/other/gone.txt").c_str(), &st), 0);
  EXPECT_EQ(ReadBytes(P("dst/new.txt")), "new\n");
}
#endif

INSTANTIATE_TEST_SUITE_P(Modes, TnvMirrorUnreadableTest, testing::ValuesIn(kLockCases), LockCaseName);

// --max-delete N: more than N removals and none is made; the copy runs.
struct MaxDeleteCase {
  const char* m_Name;
  const char* m_Limit;
  bool m_Extras;   // the destination holds four items the source has not
  bool m_Removed;  // they are gone afterwards
};

class TnvMaxDeleteTest : public TnvMirrorRemovalTest, public testing::WithParamInterface<MaxDeleteCase> {};

TEST_P(TnvMaxDeleteTest, RemovesAllOrNothingAndCopiesAnyway) {
  const MaxDeleteCase& c = GetParam();
  MakeFile(P("src/a.txt"), "alpha\n");
  MakeFile(P("src/new.txt"), "new\n");
  MakeFile(P("dst/a.txt"), "alpha\n");
  if (c.m_Extras) {
    MakeFile(P("dst/extra1.txt"), "one\n");
    MakeFile(P("dst/extra2.txt"), "two\n");
    MakeFile(P("dst/old dir/inner.txt"), "inner\n");
  }
  const RunResult r = Tnv({"mirror", "--quiet", "--max-delete", c.m_Limit, S("src"), S("dst")});
  const bool withheld = c.m_Extras && !c.m_Removed;
  EXPECT_EQ(r.m_ExitCode, withheld ? 1 : 0) << r.m_Stderr;
  EXPECT_EQ(r.m_Stderr, withheld ? std::string("tnv mirror: --max-delete ") + c.m_Limit +
                                       ": 4 items would have been removed; nothing was removed\n"
                                 : std::string());
  struct stat st {};
  for (const char* name : {"dst/extra1.txt", "dst/extra2.txt", "dst/old dir/inner.txt", "dst/old dir"}) {
    if (!c.m_Extras) continue;
    EXPECT_EQ(::lstat(P(name).c_str(), &st) != 0, c.m_Removed) << name;
  }
  EXPECT_EQ(ReadBytes(P("dst/new.txt")), "new\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, TnvMaxDeleteTest,
                         testing::Values(MaxDeleteCase{"AboveTheCount", "5", true, true},
                                         MaxDeleteCase{"AtTheCount", "4", true, true},
                                         MaxDeleteCase{"BelowTheCount", "3", true, false},
                                         MaxDeleteCase{"ZeroRemovesNothing", "0", true, false},
                                         MaxDeleteCase{"ZeroWithNothingExtra", "0", false, false}),
                         [](const testing::TestParamInfo<MaxDeleteCase>& c) { return std::string(c.param.m_Name); });

TEST_F(TnvMirrorRemovalTest, MaxDeleteIsInTheHelp) {
  const RunResult r = Tnv({"mirror", "--help"});
  EXPECT_EQ(r.m_ExitCode, 0);
  EXPECT_NE(r.m_Stdout.find("--max-delete N"), std::string::npos) << r.m_Stdout;
}

#endif

}  // namespace
}  // namespace tnv::test
