// tnv's --exclude/--include filters run as a user runs them: each pattern set
// of a table copies one tree with tnv and with rsync, and the two copies'
// file lists (by find) must be the same; a mirror keeps an excluded item in
// DEST unless --delete-excluded, as rsync does; scan and dupes leave the
// excluded files out; the report counts them as Excluded.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// Absolute paths, so the PATH of the test run has no say in which program is used. HaveRsync looks
// at exactly this rsync path; an rsync installed elsewhere counts as absent and the comparing
// tests skip.
constexpr const char* kRsync = "/usr/bin/rsync";
constexpr const char* kFind = "/usr/bin/find";

class TnvFiltersTest : public TnvFixture {
 protected:
  // Names at several depths, a folder and a file of one name ("same"),
  // names with '[', dot files, a symbolic link.
  void MakeFilterTree(const fs::path& root) {
    MakeFile(root / "top.txt", "top\n");
    MakeFile(root / "top.log", "log\n");
    MakeFile(root / ".hidden", "dot\n");
    // These two names tell a literal '[' from a character class: the pattern br[1].txt matches
    // br1.txt and not br[1].txt, *[[]* matches only br[1].txt, and br?.txt matches only br1.txt,
    // since '?' stands for one character.
    MakeFile(root / "br[1].txt", "bracket\n");
    MakeFile(root / "br1.txt", "plain\n");
    MakeFile(root / "same" / "inner.txt", "inner\n");
    // A file here and a folder at the top share the name, so "same/" drops only the folder, "same"
    // drops both, and "/same" again only the top one.
    MakeFile(root / "a" / "same", "a file named same\n");
    MakeFile(root / "a" / "b" / "deep.txt", "deep\n");
    MakeFile(root / "a" / "b" / "c" / "deeper.log", "deeper\n");
    MakeFile(root / "a" / ".git" / "config", "git\n");
    // Repeats a/b one level down: the anchored /a/b leaves this file in the copy, while a/b
    // without the leading slash drops both places.
    MakeFile(root / "x" / "a" / "b" / "far.txt", "far\n");
    // The link text is resolved from a/, where there is no top.txt, so the link dangles. A test
    // for it has to use is_symlink, because fs::exists follows the link and would say false.
    MakeSymlink("top.txt", root / "a" / "to-top");
  }

  // The relative paths below `root`, one a line, sorted, by find.
  std::string FileList(const fs::path& root) const {
    // The root is passed as $0 and not pasted into the script, so the shell never parses its
    // characters. The cd makes the paths relative, which lets the lists of two different roots be
    // compared as strings, and a root that is missing gives a non-zero exit. LC_ALL=C fixes byte
    // order, on which the literal list in the move test relies.
    const RunResult result =
        RunProgram({"/bin/sh", "-c", std::string("cd \"$0\" && ") + kFind + " . -mindepth 1 | LC_ALL=C sort", root.string()});
    EXPECT_EQ(result.m_ExitCode, 0) << result.m_Stderr;
    return result.m_Stdout;
  }

  bool HaveRsync() const { return ::access(kRsync, X_OK) == 0; }
};

// One row of the comparison. The name becomes part of the test's name, so it must be unique in the
// table and made of letters and digits.
struct PatternSet {
  const char* m_Name;
  std::vector<std::string> m_Options;  // as given to both programs
};

// Lets GoogleTest print a row by its name in messages instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const PatternSet& p) { return out << p.m_Name; }

class TnvFiltersAgainstRsync : public TnvFiltersTest, public testing::WithParamInterface<PatternSet> {};

TEST_P(TnvFiltersAgainstRsync, CopyTakesWhatRsyncTakes) {
  if (!HaveRsync()) GTEST_SKIP() << "rsync is not installed";
  MakeFilterTree(P("src"));
  std::vector<std::string> tnvArgs{"copy", "--quiet"};
  std::vector<std::string> rsyncArgs{kRsync, "-a"};
  // Both programs get the options in the same order, which matters because the first matching rule
  // decides.
  for (const std::string& option : GetParam().m_Options) {
    tnvArgs.push_back(option);
    rsyncArgs.push_back(option);
  }
  tnvArgs.push_back(S("src"));
  tnvArgs.push_back(S("tnv-copy"));
  // The trailing slash makes rsync copy what is in src; without it the items would land in
  // rsync-copy/src and no path would agree with tnv's copy.
  rsyncArgs.push_back(S("src") + "/");
  rsyncArgs.push_back(S("rsync-copy") + "/");
  const RunResult copied = Tnv(tnvArgs);
  ASSERT_EQ(copied.m_ExitCode, 0) << copied.m_Stderr;
  const RunResult synced = RunProgram(rsyncArgs);
  ASSERT_EQ(synced.m_ExitCode, 0) << synced.m_Stderr;
  // Compares names only, folders and links included; the bytes of the files are not looked at
  // here.
  EXPECT_EQ(FileList(P("tnv-copy")), FileList(P("rsync-copy")));
}

const PatternSet kPatternSets[] = {
    {"NameAnyDepth", {"--exclude=*.txt"}},
    {"FolderOnly", {"--exclude=same/"}},
    {"FileAndFolderOfOneName", {"--exclude=same"}},
    {"Anchored", {"--exclude=/a/b"}},
    {"TrailingPartOfPath", {"--exclude=a/b"}},
    {"DotFiles", {"--exclude=.*"}},
    {"DoubleStar", {"--exclude=**/c"}},
    {"Question", {"--exclude=br?.txt"}},
    {"ClassOfBracket", {"--exclude=*[[]*"}},
    {"ClassIsOneCharacter", {"--exclude=br[1].txt"}},
    {"IncludeWinsWhenFirst", {"--include=deep.txt", "--exclude=*.txt"}},
    {"ExcludedFolderIsNotEntered", {"--include=deep.txt", "--exclude=b"}},
    {"OnlyLogFiles", {"--include=*/", "--include=*.log", "--exclude=*"}},
    {"SymbolicLinkIsNoFolder", {"--exclude=to-top/"}},
    {"SymbolicLinkByName", {"--exclude=to-top"}},
};

INSTANTIATE_TEST_SUITE_P(PatternSets, TnvFiltersAgainstRsync, testing::ValuesIn(kPatternSets),
                         [](const testing::TestParamInfo<PatternSet>& row) { return row.param.m_Name; });

TEST_F(TnvFiltersTest, ExcludeFromFileReadsRulesInOrder) {
  if (!HaveRsync()) GTEST_SKIP() << "rsync is not installed";
  MakeFilterTree(P("src"));
  // Covers each kind of line: two comment styles, a blank line, "+ " for include, "- " for
  // exclude, and a bare pattern, which excludes. deep.txt survives *.txt only because its rule
  // stands earlier.
  WriteBytes(P("rules"), "# comment\n; another\n\n+ deep.txt\n- /a/b/c\n*.txt\n");
  const RunResult copied = Tnv({"copy", "--quiet", "--exclude-from", S("rules"), S("src"), S("tnv-copy")});
  ASSERT_EQ(copied.m_ExitCode, 0) << copied.m_Stderr;
  const RunResult synced =
      RunProgram({kRsync, "-a", "--exclude-from=" + S("rules"), S("src") + "/", S("rsync-copy") + "/"});
  ASSERT_EQ(synced.m_ExitCode, 0) << synced.m_Stderr;
  EXPECT_EQ(FileList(P("tnv-copy")), FileList(P("rsync-copy")));
}

TEST_F(TnvFiltersTest, ReportCountsExcludedItems) {
  MakeFilterTree(P("src"));
  const RunResult copied =
      Tnv({"copy", "--json", "--exclude=*.log", "--exclude=same/", "--exclude=to-top", S("src"), S("dest")});
  ASSERT_EQ(copied.m_ExitCode, 0) << copied.m_Stderr;
  // top.log and deeper.log (4 + 7 bytes); the folder "same" (its file is
  // never seen); the link.
  EXPECT_NE(copied.m_Stdout.find("\"excluded\":1},\"files\""), std::string::npos) << copied.m_Stdout;
  // Each searched piece runs on into the key of the next section, which ties the number to its own
  // kind of item: this one can only match at the end of the files' section.
  EXPECT_NE(copied.m_Stdout.find("\"removeFailed\":0,\"excluded\":2},\"bytes\""), std::string::npos)
      << copied.m_Stdout;
  EXPECT_NE(copied.m_Stdout.find("\"removed\":0,\"excluded\":11},\"symlinks\""), std::string::npos)
      << copied.m_Stdout;
  // An excluded item is counted as excluded only and stays out of the total.
  EXPECT_NE(copied.m_Stdout.find("\"symlinks\":{\"total\":0,"), std::string::npos) << copied.m_Stdout;
  EXPECT_NE(copied.m_Stdout.find("\"removeFailed\":0,\"excluded\":1,\"dangling\":0},\"junctions\""),
            std::string::npos)
      << copied.m_Stdout;
  EXPECT_FALSE(fs::exists(P("dest") / "top.log"));
  EXPECT_FALSE(fs::exists(P("dest") / "same"));
  // The pattern same/ names folders, so the file a/same is still copied.
  EXPECT_TRUE(fs::exists(P("dest") / "a" / "same"));
}

TEST_F(TnvFiltersTest, MirrorKeepsExcludedDestItemsUnlessDeleteExcluded) {
  if (!HaveRsync()) GTEST_SKIP() << "rsync is not installed";
  MakeFilterTree(P("src"));
  // Both mirrors start from the same extra items, so any difference afterwards comes from the
  // programs.
  for (const char* dest : {"tnv-mirror", "rsync-mirror"}) {
    MakeFile(P(dest) / "cache.tmp", "excluded, present only in DEST\n");
    MakeFile(P(dest) / "a" / "b" / "more.tmp", "excluded, deeper\n");
    MakeFile(P(dest) / "stale.txt", "not in SOURCE, not excluded\n");
    // A folder SOURCE lacks that holds an excluded item cannot be emptied:
    // it stays with that item, and that is no failure.
    MakeFile(P(dest) / "gone" / "keep.tmp", "excluded, in a folder SOURCE lacks\n");
    MakeFile(P(dest) / "gone" / "sub" / "old.txt", "not in SOURCE\n");
  }
  const RunResult mirrored = Tnv({"mirror", "--json", "--exclude=*.tmp", S("src"), S("tnv-mirror")});
  ASSERT_EQ(mirrored.m_ExitCode, 0) << mirrored.m_Stderr;
  const RunResult synced =
      RunProgram({kRsync, "-a", "--delete", "--exclude=*.tmp", S("src") + "/", S("rsync-mirror") + "/"});
  ASSERT_EQ(synced.m_ExitCode, 0) << synced.m_Stderr;
  EXPECT_TRUE(fs::exists(P("tnv-mirror") / "cache.tmp"));
  EXPECT_TRUE(fs::exists(P("tnv-mirror") / "a" / "b" / "more.tmp"));
  EXPECT_FALSE(fs::exists(P("tnv-mirror") / "stale.txt"));
  EXPECT_TRUE(fs::exists(P("tnv-mirror") / "gone" / "keep.tmp"));
  EXPECT_EQ(FileList(P("tnv-mirror")), FileList(P("rsync-mirror")));
  // stale.txt and old.txt count as removed, the folder "sub" too.
  EXPECT_NE(mirrored.m_Stdout.find("\"removed\":2,\"removeFailed\":0,\"excluded\":0},\"bytes\""), std::string::npos)
      << mirrored.m_Stdout;
  // The folder "gone" is not among the removed ones, as keep.tmp holds it. Excluded is 0 although
  // three .tmp files were kept: the pattern matches nothing in SOURCE, and items kept in DEST are
  // not counted there.
  EXPECT_NE(mirrored.m_Stdout.find("\"removed\":1,\"removeFailed\":0,\"excluded\":0},\"files\""), std::string::npos)
      << mirrored.m_Stdout;

  // Continues from the trees the first run left, in which the .tmp files are still present; with
  // them deleted, "gone" is empty and can go too.
  const RunResult deleting =
      Tnv({"mirror", "--quiet", "--exclude=*.tmp", "--delete-excluded", S("src"), S("tnv-mirror")});
  ASSERT_EQ(deleting.m_ExitCode, 0) << deleting.m_Stderr;
  const RunResult rsyncDeleting = RunProgram(
      {kRsync, "-a", "--delete", "--delete-excluded", "--exclude=*.tmp", S("src") + "/", S("rsync-mirror") + "/"});
  ASSERT_EQ(rsyncDeleting.m_ExitCode, 0) << rsyncDeleting.m_Stderr;
  EXPECT_FALSE(fs::exists(P("tnv-mirror") / "cache.tmp"));
  EXPECT_FALSE(fs::exists(P("tnv-mirror") / "a" / "b" / "more.tmp"));
  EXPECT_FALSE(fs::exists(P("tnv-mirror") / "gone"));
  EXPECT_EQ(FileList(P("tnv-mirror")), FileList(P("rsync-mirror")));
}

TEST_F(TnvFiltersTest, ScanLeavesExcludedFilesOut) {
  MakeFilterTree(P("src"));
  // Gives the option once with its value as a separate argument and once joined by '=', so both
  // spellings are exercised. far.txt goes because /x excludes the folder above it.
  const RunResult scanned = Tnv({"scan", "--json", "--exclude", "*.log", "--exclude=/x", S("src")});
  ASSERT_EQ(scanned.m_ExitCode, 0) << scanned.m_Stderr;
  EXPECT_EQ(scanned.m_Stdout.find("top.log"), std::string::npos);
  EXPECT_EQ(scanned.m_Stdout.find("deeper.log"), std::string::npos);
  EXPECT_EQ(scanned.m_Stdout.find("far.txt"), std::string::npos);
  EXPECT_NE(scanned.m_Stdout.find("top.txt"), std::string::npos);
  EXPECT_NE(scanned.m_Stdout.find("deep.txt"), std::string::npos);
}

TEST_F(TnvFiltersTest, DupesLeavesExcludedFilesOut) {
  MakeFile(P("tree") / "one.dat", "equal content of some length\n");
  MakeFile(P("tree") / "two.dat", "equal content of some length\n");
  // A third equal file, so that leaving it out still leaves a pair to report; with only two files,
  // excluding one would leave no duplicates to print.
  MakeFile(P("tree") / "skip" / "three.dat", "equal content of some length\n");
  const RunResult found = Tnv({"dupes", "--exclude=skip/", S("tree")});
  ASSERT_EQ(found.m_ExitCode, 0) << found.m_Stderr;
  EXPECT_NE(found.m_Stdout.find("one.dat"), std::string::npos) << found.m_Stdout;
  EXPECT_NE(found.m_Stdout.find("two.dat"), std::string::npos) << found.m_Stdout;
  EXPECT_EQ(found.m_Stdout.find("three.dat"), std::string::npos) << found.m_Stdout;
}

TEST_F(TnvFiltersTest, MoveLeavesExcludedItemsInSource) {
  MakeFilterTree(P("src"));
  const RunResult moved = Tnv({"move", "--quiet", "--exclude=*.log", "--exclude=/same", S("src"), S("moved")});
  ASSERT_EQ(moved.m_ExitCode, 0) << moved.m_Stderr;
  // What was left out stays where it was, with the folders that hold it.
  EXPECT_EQ(FileList(P("src")), "./a\n./a/b\n./a/b/c\n./a/b/c/deeper.log\n./same\n./same/inner.txt\n./top.log\n");
  EXPECT_TRUE(fs::exists(P("moved") / "a" / "b" / "deep.txt"));
  EXPECT_TRUE(fs::is_symlink(P("moved") / "a" / "to-top"));
  EXPECT_FALSE(fs::exists(P("moved") / "top.log"));
}

TEST_F(TnvFiltersTest, ArgumentFileRefusesFiltersTheHelperWouldNotKeep) {
  MakeFilterTree(P("src"));
  const RunResult move = Tnv({"move", "--exclude=*.log", "--argument-file", S("args"), S("src"), S("moved")});
  EXPECT_EQ(move.m_ExitCode, 2);
  EXPECT_NE(move.m_Stderr.find("filters cannot be written into an argument file"), std::string::npos)
      << move.m_Stderr;
  // A copy is refused in the same way when --backup-mode is given.
  const RunResult backup =
      Tnv({"copy", "--backup-mode", "--exclude=*.log", "--argument-file", S("args"), S("src"), S("copy")});
  EXPECT_EQ(backup.m_ExitCode, 2);
  // Checked after both runs, so neither refusal may have written the argument file.
  EXPECT_FALSE(fs::exists(P("args")));
  EXPECT_TRUE(fs::exists(P("src") / "top.log"));
}

TEST_F(TnvFiltersTest, MissingPatternFileIsAUsageError) {
  MakeFilterTree(P("src"));
  const RunResult copied = Tnv({"copy", "--exclude-from", S("no-such-file"), S("src"), S("dest")});
  EXPECT_EQ(copied.m_ExitCode, 2);
  // The pattern file has to be read before DEST is created, or a refused copy would leave an empty
  // folder behind.
  EXPECT_FALSE(fs::exists(P("dest")));
}

#endif

}  // namespace
}  // namespace tnv::test
