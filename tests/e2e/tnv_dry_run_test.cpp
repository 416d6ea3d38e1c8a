// tnv mirror --dry-run and tnv backup --dry-run as a user runs them: the plan
// prints exactly the change lines that the real run with -v prints (paths
// relative to the trees' roots), while the real run's log (read back as
// UTF-16LE with BOM and CR LF) keeps every item line; the trees, checked
// with an lstat oracle, are untouched by the plan; a backup plan makes no
// vault and no dated folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/support/log_file.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// The lines of a log file: it must begin with the UTF-16LE byte-order mark
// and end every line with CR LF.
std::vector<std::string> LogFileLines(const fs::path& path) {
  const LogFileText log = ReadLogFile(path);
  EXPECT_TRUE(log.m_Bom) << "no byte-order mark";
  EXPECT_FALSE(log.m_LoneLineFeed) << "a line without CR";
  EXPECT_TRUE(log.m_LastLineEnded) << "the last line has no line end";
  return log.m_Lines;
}

// The item lines among a log's lines: a code (what happened, to what kind of
// item) and a space, then the path; the anchor section, the failure lines
// ("!...") and the report are not.
std::vector<std::string> LoggedItemLines(const std::vector<std::string>& lines) {
  static const std::regex item("^(\xC2\xB0[=~]?f|[-+=.*&#][dfhjsmr]) .*");
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (std::regex_match(line, item)) out.push_back(line);
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class TnvDryRunTest : public TnvFixture {
 protected:
  // Changes between two mirrors: a changed file, a new file and folder, a
  // removed link, and extras at the destination (a file, a folder with a
  // file, a link), and a file where the source now has a folder.
  void ChangeTrees() {
    MakeFile(P("src/a.txt"), "alpha, changed\n", 0644, 500);
    MakeFile(P("src/new/fresh.txt"), "fresh\n", 0644, 510);
    MakeSymlink("new/fresh.txt", P("src/to-fresh"));
    fs::remove(P("src/docs/to-a"));
    MakeFile(P("src/bin/tool/inside.txt"), "was a file\n", 0644, 520);
    MakeFile(P("dst/extra.txt"), "extra\n", 0644, 530);
    MakeFile(P("dst/extradir/x.txt"), "x\n", 0644, 540);
    MakeSymlink("a.txt", P("dst/extralink"));
    MakeFile(P("dst/bin/tool"), "a file where a folder goes\n", 0644, 550);
  }
};

TEST_F(TnvDryRunTest, MirrorPlanPrintsWhatTheRealRunLogsAndTouchesNothing) {
  MakeSampleTree(P("src"));
  ASSERT_EQ(Tnv({"mirror", "--quiet", S("src"), S("dst")}).m_ExitCode, 0);
  ChangeTrees();
  const auto sourceBefore = Snapshot(P("src"));
  const auto before = Snapshot(P("dst"));
  const auto tmpBefore = Snapshot(P("tmp"));

  const RunResult plan = Tnv({"mirror", "--dry-run", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(plan.m_ExitCode, 0) << plan.m_Stderr;
  EXPECT_EQ(Snapshot(P("dst")), before) << "the plan changed the destination";
  EXPECT_EQ(Snapshot(P("src")), sourceBefore) << "the plan changed the source";
  EXPECT_EQ(Snapshot(P("tmp")), tmpBefore) << "the plan's own log was left behind";

  // With the report: the same lines first, then the table.
  const RunResult planWithReport = Tnv({"mirror", "--dry-run", S("src"), S("dst")});
  ASSERT_EQ(planWithReport.m_ExitCode, 0) << planWithReport.m_Stderr;
  EXPECT_EQ(planWithReport.m_Stdout.rfind(plan.m_Stdout, 0), 0u) << planWithReport.m_Stdout;
  EXPECT_NE(planWithReport.m_Stdout.find("Folder:", plan.m_Stdout.size()), std::string::npos)
      << planWithReport.m_Stdout;
  EXPECT_EQ(Snapshot(P("dst")), before);

  const RunResult real =
      Tnv({"mirror", "-v", "--quiet", "--log-format=utf16", "--log", S("real.log"), S("src"), S("dst")});
  ASSERT_EQ(real.m_ExitCode, 0) << real.m_Stderr;
  EXPECT_EQ(plan.m_Stdout, real.m_Stdout);
  // The plan had every kind of change to show, and only changes.
  for (const std::string line : {"+f a.txt", "+d new", "+f new/fresh.txt", "+s to-fresh", "-s docs/to-a",
                                 "-f extra.txt", "-d extradir", "-s extralink", "-f bin/tool", "+d bin/tool"}) {
    EXPECT_NE(("\n" + plan.m_Stdout).find("\n" + line + "\n"), std::string::npos)
        << "missing: " << line << "\n" << plan.m_Stdout;
  }
  EXPECT_EQ(plan.m_Stdout.find("bin/run.sh"), std::string::npos) << "an unchanged file listed\n" << plan.m_Stdout;
  // The log keeps every item line, the unchanged ones too.
  const std::vector<std::string> logged = LoggedItemLines(LogFileLines(P("real.log")));
  EXPECT_NE(Joined(logged).find("=f " + S("dst") + "/bin/run.sh\n"), std::string::npos) << Joined(logged);
  // And the real run did it.
  EXPECT_EQ(Scan(P("dst")).count("extra.txt"), 0u);
  EXPECT_EQ(Scan(P("dst")).at("to-fresh").m_Link, "new/fresh.txt");
}

TEST_F(TnvDryRunTest, MirrorPlanIntoAMissingDestinationMakesNothing) {
  MakeSampleTree(P("src"));
  const RunResult plan = Tnv({"mirror", "--dry-run", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(plan.m_ExitCode, 0) << plan.m_Stderr;
  EXPECT_FALSE(fs::exists(fs::symlink_status(P("dst"))));
  EXPECT_NE(plan.m_Stdout.find("+f a.txt\n"), std::string::npos) << plan.m_Stdout;
  const RunResult real = Tnv({"mirror", "--itemize", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(real.m_ExitCode, 0) << real.m_Stderr;
  EXPECT_EQ(plan.m_Stdout, real.m_Stdout);
}

TEST_F(TnvDryRunTest, BackupPlanMakesNeitherTheVaultNorTheDatedFolder) {
  MakeSampleTree(P("src"));
  // No vault yet: the plan is a full copy, and nothing is made.
  const RunResult first = Tnv({"backup", "--dry-run", S("src"), S("vault")});
  ASSERT_EQ(first.m_ExitCode, 0) << first.m_Stderr;
  EXPECT_FALSE(fs::exists(fs::symlink_status(P("vault"))));
  EXPECT_NE(first.m_Stdout.find("+f "), std::string::npos) << first.m_Stdout;
  EXPECT_NE(first.m_Stdout.find(" pair/x.dat\n"), std::string::npos) << first.m_Stdout;

  // One backup made; the next one planned after a change.
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  MakeFile(P("src/a.txt"), "alpha, changed\n", 0644, 500);
  MakeFile(P("src/new.txt"), "new\n", 0644, 510);
  const auto vaultBefore = Snapshot(P("vault"));
  const auto tmpBefore = Snapshot(P("tmp"));
  const RunResult plan = Tnv({"backup", "--dry-run", "--keep", "1", S("src"), S("vault")});
  ASSERT_EQ(plan.m_ExitCode, 0) << plan.m_Stderr;
  EXPECT_EQ(Snapshot(P("vault")), vaultBefore) << "the plan changed the vault";
  EXPECT_EQ(Snapshot(P("tmp")), tmpBefore);
  std::smatch found;
  static const std::regex planned("backup \\(not made, a dry run\\): (.*)\n");
  ASSERT_TRUE(std::regex_search(plan.m_Stdout, found, planned)) << plan.m_Stdout;
  const std::string target = found[1];
  EXPECT_TRUE(fs::path(target).parent_path() == P("vault")) << target;
  // The changes, and nothing unchanged, before the report.
  const std::string changes = "\n" + plan.m_Stdout.substr(0, plan.m_Stdout.find("Total"));
  EXPECT_NE(changes.find("\n+f a.txt\n"), std::string::npos) << plan.m_Stdout;
  EXPECT_NE(changes.find("\n+f new.txt\n"), std::string::npos) << plan.m_Stdout;
  EXPECT_EQ(changes.find("run.sh"), std::string::npos) << plan.m_Stdout;
}

#endif  // TNV_EXE_tnv

}  // namespace
}  // namespace tnv::test
