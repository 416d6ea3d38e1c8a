// tnv copy, clone, mirror, backup and move run as a user runs them, on
// generated trees, checked with an independent lstat/readlink oracle: names,
// bytes, the partition of names into inodes, link texts, permission bits and
// times.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

class TnvTreeCommandTest : public TnvFixture {
 protected:
  // The sample tree, plus what a Linux user's trees hold besides: an inner
  // absolute link, a junction into the tree, a link out of it, a FIFO, a
  // sparse file, an extended attribute, a nanosecond time and a name with a
  // double quote.
  void MakeRichTree(const fs::path& root) {
    MakeSampleTree(root);
    MakeSymlink((root / "docs" / "sub").string(), root / "abs-inner");
    MakeSymlink("/." + (root / "pair").string(), root / "junction");
    fs::create_directories(P("outside"));
    MakeSymlink(S("outside"), root / "outer");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0640), 0);
    {
      FILE* f = std::fopen((root / "sparse.img").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("head", f);
      std::fseek(f, 8 << 20, SEEK_SET);
      std::fputs("tail", f);
      std::fclose(f);
    }
    m_HaveXattr = ::setxattr((root / "a.txt").c_str(), "user.note", "kept", 4, 0) == 0;
    MakeFile(root / "say \"hi\".txt", "quoted\n", 0644, 70);
    const timespec nano[2] = {{1600000000, 123456789}, {1600000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root / "a.txt").c_str(), nano, AT_SYMLINK_NOFOLLOW), 0);
    FixDirectoryTimes(root);
  }

  bool m_HaveXattr = false;
};

// The partition of a tree's files into inodes, spelled by names.
std::set<std::set<std::string>> Partition(const fs::path& root) { return LinkPartition(Scan(root)); }

TEST_F(TnvTreeCommandTest, CopyKeepsEveryItemHardLinkGroupAndReaimsInnerLinks) {
  MakeRichTree(P("src"));
  const RunResult r = Tnv({"copy", S("src"), S("dst")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stdout.find("Folder:"), std::string::npos) << r.m_Stdout;

  OracleTree source = Scan(P("src")), copy = Scan(P("dst"));
  // Inner absolute links and junctions lead into the copy; the rest is equal.
  EXPECT_EQ(copy.at("abs-inner").m_Link, S("dst") + "/docs/sub");
  EXPECT_EQ(copy.at("junction").m_Link, "/." + S("dst") + "/pair");
  source.erase("abs-inner");
  source.erase("junction");
  copy.erase("abs-inner");
  copy.erase("junction");
  // An outer link arrives as cp -a users expect: spliced, pointing where the
  // source's pointed.
  ASSERT_EQ(copy.count("outer"), 1u) << "an outer link is spliced by default";
  EXPECT_EQ(copy.at("outer").m_Link, source.at("outer").m_Link);
  ExpectSameItems(source, copy, "copy");
  EXPECT_EQ(Partition(P("src")), Partition(P("dst")));
  ExpectNoSharedInodes(source, copy);

  EXPECT_EQ(copy.at("fifo").m_Type, 'o');
  struct stat st {};
  ASSERT_EQ(::lstat(P("dst/fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat(P("dst/sparse.img").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the hole stays a hole";
  ASSERT_EQ(::lstat(P("dst/a.txt").c_str(), &st), 0);
  // The write time arrives to the nanosecond, as `cp -a` gives it.
  EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
  if (m_HaveXattr) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(P("dst/a.txt").c_str(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }

  // The same copy again changes nothing: no inode is new.
  const OracleTree before = Scan(P("dst"));
  const RunResult again = Tnv({"copy", "-T", "--json", S("src"), S("dst")});
  ASSERT_EQ(again.m_ExitCode, 0) << again.m_Stderr;
  EXPECT_NE(again.m_Stdout.find("\"copied\":0,\"linked\":0"), std::string::npos) << again.m_Stdout;
  const OracleTree after = Scan(P("dst"));
  for (const auto& [name, item] : before)
    if (item.m_Type == 'f') { EXPECT_EQ(after.at(name).m_Inode, item.m_Inode) << name; }
}

TEST_F(TnvTreeCommandTest, OuterLinksAreCroppedSplicedOrUnrolledWhenAsked) {
  MakeRichTree(P("src"));
  MakeFile(P("outside/behind.txt"), "behind the link\n");
  ASSERT_EQ(Tnv({"copy", "--outer=crop", "-T", S("src"), S("cropped")}).m_ExitCode, 0);
  EXPECT_EQ(Scan(P("cropped")).count("outer"), 0u);
  ASSERT_EQ(Tnv({"copy", "--outer=splice", "-T", S("src"), S("spliced")}).m_ExitCode, 0);
  EXPECT_EQ(Scan(P("spliced")).at("outer").m_Link, S("outside"));
  ASSERT_EQ(Tnv({"copy", "--outer=unroll", "-T", S("src"), S("unrolled")}).m_ExitCode, 0);
  const OracleTree unrolled = Scan(P("unrolled"));
  EXPECT_EQ(unrolled.at("outer").m_Type, 'd');
  EXPECT_EQ(unrolled.at("outer/behind.txt").m_Content, "behind the link\n");
}

// Links to files outside the tree, unrolled: each becomes a copy of the file
// it leads to (as rsync's --copy-unsafe-links), two links to one file one
// hard-link group; the files outside stay as they were.
TEST_F(TnvTreeCommandTest, UnrolledLinksToOutsideFilesBecomeCopiesOfThem) {
  MakeFile(P("outside/one.txt"), "behind two links\n", 0640, 100);
  MakeFile(P("outside/two.txt"), "behind a relative link\n", 0644, 200);
  MakeFile(P("src/plain.txt"), "plain\n");
  MakeSymlink(S("outside/one.txt"), P("src/first"));
  MakeSymlink(S("outside/one.txt"), P("src/sub/second"));
  MakeSymlink("../outside/two.txt", P("src/relative"));
  const OracleTree outsideBefore = Scan(P("outside"));
  const RunResult run = Tnv({"copy", "--quiet", "--outer=unroll", "-T", S("src"), S("dst")});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stdout << run.m_Stderr;
  const OracleTree copy = Scan(P("dst"));
  for (const char* name : {"first", "sub/second"}) {
    EXPECT_EQ(copy.at(name).m_Type, 'f') << name;
    EXPECT_EQ(copy.at(name).m_Content, "behind two links\n") << name;
  }
  EXPECT_EQ(copy.at("first").m_Inode, copy.at("sub/second").m_Inode);
  EXPECT_EQ(copy.at("relative").m_Type, 'f');
  EXPECT_EQ(copy.at("relative").m_Content, "behind a relative link\n");
  EXPECT_NE(copy.at("relative").m_Inode, copy.at("first").m_Inode);
  const OracleTree outsideAfter = Scan(P("outside"));
  EXPECT_EQ(Names(outsideAfter), Names(outsideBefore));
  for (const auto& [name, item] : outsideBefore) {
    EXPECT_EQ(outsideAfter.at(name).m_Inode, item.m_Inode) << name;
    EXPECT_EQ(outsideAfter.at(name).m_Links, item.m_Links) << name;
  }
  EXPECT_EQ(Scan(P("src")).at("first").m_Type, 'l');
}

TEST_F(TnvTreeCommandTest, CloneMakesEveryFileANameOfItsSourceFile) {
  MakeSampleTree(P("src"));
  ASSERT_EQ(Tnv({"clone", "--quiet", S("src"), S("clone")}).m_ExitCode, 0);
  const OracleTree source = Scan(P("src")), clone = Scan(P("clone"));
  ASSERT_EQ(Names(source), Names(clone));
  for (const auto& [name, item] : source) {
    if (item.m_Type == 'f') { EXPECT_EQ(clone.at(name).m_Inode, item.m_Inode) << name; }
    if (item.m_Type == 'd') { EXPECT_NE(clone.at(name).m_Inode, item.m_Inode) << name; }
  }
}

TEST_F(TnvTreeCommandTest, MirrorRemovesWhatTheSourceLacksAndLeavesTheUnchangedAlone) {
  MakeSampleTree(P("src"));
  ASSERT_EQ(Tnv({"mirror", "--quiet", S("src"), S("dst")}).m_ExitCode, 0);
  MakeFile(P("dst/extra.txt"), "only here\n");
  fs::create_directories(P("dst/extra-dir/inner"));
  MakeSymlink("a.txt", P("dst/extra-link"));
  MakeFile(P("src/a.txt"), "alpha, changed\n", 0644, 99);
  MakeFile(P("src/new.txt"), "new\n");
  const OracleTree before = Scan(P("dst"));

  const RunResult r = Tnv({"mirror", "--json", S("src"), S("dst")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_NE(r.m_Stdout.find("\"removed\":1,\"removeFailed\""), std::string::npos) << r.m_Stdout;
  const OracleTree source = Scan(P("src")), mirror = Scan(P("dst"));
  ExpectSameItems(source, mirror, "mirror");
  EXPECT_EQ(Partition(P("src")), Partition(P("dst")));
  EXPECT_EQ(mirror.at("bin/run.sh").m_Inode, before.at("bin/run.sh").m_Inode);
  EXPECT_EQ(mirror.at("docs/sub/deep.txt").MtimeTicks(), before.at("docs/sub/deep.txt").MtimeTicks());
}

TEST_F(TnvTreeCommandTest, BackupsShareUnchangedFilesAndNeverChangeEarlierOnes) {
  MakeSampleTree(P("src"));
  auto backups = [&] {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(P("vault"))) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  };
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  const OracleTree first = Scan(backups().at(0));
  // No waiting for the clock: backups made within one second take the
  // suffixes _2, _3, which sort as they were made (the naming itself is
  // checked at chosen times in the tools' tests).
  MakeFile(P("src/a.txt"), "alpha two\n", 0644, 101);
  fs::remove(P("src/pair/y.dat"));
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  MakeFile(P("src/new.txt"), "third\n", 0644, 102);
  const RunResult third = Tnv({"backup", "--keep", "2", S("src"), S("vault")});
  ASSERT_EQ(third.m_ExitCode, 0) << third.m_Stderr;

  const std::vector<fs::path> kept = backups();
  ASSERT_EQ(kept.size(), 2u) << "--keep 2 leaves the two newest";
  const OracleTree second = Scan(kept[0]), last = Scan(kept[1]);
  ExpectSameItems(Scan(P("src")), last, "last backup");
  EXPECT_EQ(second.at("a.txt").m_Content, "alpha two\n");
  EXPECT_EQ(second.count("pair/y.dat"), 0u);
  EXPECT_EQ(first.at("pair/y.dat").m_Content, "pair member\n");
  // Unchanged files are one inode across the backups, changed ones are not.
  EXPECT_EQ(second.at("docs/sub/deep.txt").m_Inode, last.at("docs/sub/deep.txt").m_Inode);
  EXPECT_EQ(first.at("docs/sub/deep.txt").m_Inode, last.at("docs/sub/deep.txt").m_Inode);
  EXPECT_NE(first.at("a.txt").m_Inode, second.at("a.txt").m_Inode);
  EXPECT_EQ(LinkPartition(last), Partition(P("src")));
}

TEST_F(TnvTreeCommandTest, MoveReaimsTheLinksThatPointedIntoTheMovedTree) {
  MakeSampleTree(P("old"));
  MakeSymlink(S("old") + "/docs", P("old/abs-docs"));
  MakeSymlink("/." + S("old") + "/pair", P("old/junction"));
  const OracleTree before = Scan(P("old"));
  const RunResult r = Tnv({"move", "--quiet", S("old"), S("new")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_FALSE(fs::exists(P("old")));
  const OracleTree after = Scan(P("new"));
  EXPECT_EQ(after.at("abs-docs").m_Link, S("new") + "/docs");
  EXPECT_EQ(after.at("junction").m_Link, "/." + S("new") + "/pair");
  EXPECT_EQ(after.at("docs/to-a").m_Link, "../a.txt");
  EXPECT_EQ(after.at("h1.bin").m_Inode, before.at("h1.bin").m_Inode) << "a rename, not a copy";
  EXPECT_EQ(after.at("docs").MtimeTicks(), before.at("docs").MtimeTicks());
}

// What a move re-aims is the links inside the moved tree; an absolute link
// elsewhere that pointed into it keeps its text (and dangles), and the help
// says so rather than promising more.
TEST_F(TnvTreeCommandTest, MoveLeavesTheLinksOutsideTheTreeAsTheyAreAndSaysSo) {
  MakeSampleTree(P("old"));
  fs::create_directories(P("elsewhere"));
  MakeSymlink(S("old") + "/docs", P("elsewhere/abs-docs"));
  const RunResult r = Tnv({"move", "--quiet", S("old"), S("new")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_EQ(fs::read_symlink(P("elsewhere/abs-docs")).string(), S("old") + "/docs");
  const RunResult help = Tnv({"move", "--help"});
  ASSERT_EQ(help.m_ExitCode, 0);
  EXPECT_NE(help.m_Stdout.find("inside the moved tree"), std::string::npos) << help.m_Stdout;
  EXPECT_NE(help.m_Stdout.find("Links outside SOURCE that\npointed into it are left as they are"), std::string::npos)
      << help.m_Stdout;
}

// In backup mode the links a move re-aims keep their owner and group; read
// back with lstat.
TEST_F(TnvTreeCommandTest, MoveInBackupModeKeepsTheOwnerOfReaimedLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link another owner (lchown) needs root";
  constexpr uid_t kOwner = 4242;
  constexpr gid_t kGroup = 4343;
  MakeSampleTree(P("old"));
  MakeSymlink(S("old") + "/docs", P("old/abs-docs"));
  ASSERT_EQ(::lchown(P("old/abs-docs").c_str(), kOwner, kGroup), 0);
  const RunResult r = Tnv({"move", "--quiet", "--backup-mode", S("old"), S("new")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  const OracleTree after = Scan(P("new"));
  EXPECT_EQ(after.at("abs-docs").m_Link, S("new") + "/docs");
  struct stat st {};
  ASSERT_EQ(::lstat(P("new/abs-docs").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_gid, kGroup);
}

#ifdef TNV_EXE_TnvUacHelper
TEST_F(TnvTreeCommandTest, ArgumentFileRunByTheHelperGivesTheSameCopy) {
  MakeSampleTree(P("src"));
  ASSERT_EQ(Tnv({"copy", "--argument-file", S("args"), "-T", S("src"), S("by-helper")}).m_ExitCode, 0);
  EXPECT_FALSE(fs::exists(P("by-helper"))) << "writing the file runs nothing";
  const RunResult helper = RunProgram({TNV_EXE_TnvUacHelper, S("args")},
                                      {{"TARNVELL_REGISTRY_DIR", S("registry")}, {"TMPDIR", S("tmp")}});
  EXPECT_EQ(helper.m_ExitCode, 1) << helper.m_Stderr;  // no single-item command ran
  ASSERT_EQ(Tnv({"copy", "--quiet", "-T", S("src"), S("in-process")}).m_ExitCode, 0);
  ExpectSameItems(Scan(P("in-process")), Scan(P("by-helper")), "helper against in-process");
  EXPECT_EQ(Partition(P("in-process")).size(), Partition(P("by-helper")).size());
}

// A Linux name may hold a double quote, which ends a text of the argument
// file: such an item is left out of the file with a failure naming it, as
// the walk leaves out what it cannot take, and the rest is written whole.
TEST_F(TnvTreeCommandTest, ArgumentFileLeavesOutANameItCannotCarryAndSaysWhich) {
  MakeSampleTree(P("src"));
  MakeFile(P("src/say \"hi\".txt"), "quoted\n");
  MakeFile(P("src/quoted \"dir\"/inside.txt"), "below a quoted name\n");
  const RunResult r = Tnv({"copy", "--argument-file", S("args"), "-T", S("src"), S("by-helper")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find(S("src") + "/say \"hi\".txt"), std::string::npos) << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find(S("src") + "/quoted \"dir\""), std::string::npos) << r.m_Stderr;
  EXPECT_EQ(r.m_Stderr.find("invalid argument"), std::string::npos) << r.m_Stderr;
  const RunResult helper = RunProgram({TNV_EXE_TnvUacHelper, S("args")},
                                      {{"TARNVELL_REGISTRY_DIR", S("registry")}, {"TMPDIR", S("tmp")}});
  EXPECT_EQ(helper.m_ExitCode, 1) << helper.m_Stderr;
  OracleTree expected = Scan(P("src"));
  std::erase_if(expected, [](const auto& item) { return item.first.find('"') != std::string::npos; });
  ExpectSameItems(expected, Scan(P("by-helper")), "the rest of the tree", /*directoryTimes=*/false);
}

// A root the file cannot carry makes no file: nothing half-written is left
// at the name (an older file there stays as it was) nor beside it.
TEST_F(TnvTreeCommandTest, ArgumentFileThatCannotBeWrittenLeavesNothingHalfWritten) {
  MakeSampleTree(P("q\"src"));
  WriteBytes(P("args"), "an older file\n");
  // The settings store and the temporary folder are tnv's own to make.
  auto names = [&] {
    std::set<std::string> all = Names(Scan(m_Temp.Path()));
    std::erase_if(all, [](const std::string& name) {
      return name.rfind("registry", 0) == 0 || name.rfind("tmp", 0) == 0;
    });
    return all;
  };
  const std::set<std::string> before = names();
  const RunResult r = Tnv({"copy", "--argument-file", S("args"), "-T", S("q\"src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("'" + S("q\"src") + "'"), std::string::npos) << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("double quote"), std::string::npos) << r.m_Stderr;
  EXPECT_EQ(ReadBytes(P("args")), "an older file\n");
  EXPECT_EQ(names(), before);
}
#endif

struct RefusalCase {
  const char* m_Name;
  std::vector<std::string> m_Args;  // "@" stands for the test's folder
  const char* m_Message;
};

class TnvRefusalTest : public TnvTreeCommandTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(TnvRefusalTest, BadInputChangesNothingAndSaysWhy) {
  MakeSampleTree(P("src"));
  MakeFile(P("file"), "x");
  MakeSymlink(S("src"), P("src-link"));
  MakeFile(P("other/src/b.txt"), "another src");
  fs::create_directories(P("into"));
  const std::vector<std::string> args = ArgsIn(GetParam().m_Args);
  const OracleTree before = Scan(m_Temp.Path());
  const RunResult r = Tnv(args);
  EXPECT_EQ(r.m_ExitCode, 2);
  std::string message = GetParam().m_Message;
  for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at))
    message.replace(at, 1, m_Temp.Str());
  EXPECT_NE(r.m_Stderr.find(message), std::string::npos) << r.m_Stderr;
  EXPECT_EQ(Names(Scan(m_Temp.Path())), Names(before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TnvRefusalTest,
    testing::Values(RefusalCase{"MissingSource", {"copy", "@/nothing", "@/dst"}, "does not exist"},
                    RefusalCase{"DestInsideSource", {"copy", "@/src", "@/src/docs"}, "is inside SOURCE"},
                    RefusalCase{"SourceEqualsDest", {"mirror", "@/src", "@/src"}, "are the same directory"},
                    // A mirror of a folder onto one of its ancestors would remove the folder itself.
                    RefusalCase{"MirrorSourceInsideDest",
                                {"mirror", "@/src/docs", "@/src"},
                                "SOURCE '@/src/docs' is inside DEST '@/src'"},
                    RefusalCase{"MirrorSourceInsideDestThroughALink",
                                {"mirror", "@/src/docs", "@/src-link"},
                                "SOURCE '@/src/docs' is inside DEST '@/src-link'"},
                    RefusalCase{"VaultIsAFile", {"backup", "@/src", "@/file"}, "exists and is not a directory"},
                    RefusalCase{"UnknownOption", {"copy", "--frobnicate", "@/src", "@/dst"}, "unknown option"},
                    RefusalCase{"MaxDeleteNotANumber",
                                {"mirror", "--max-delete", "-1", "@/src", "@/dst"},
                                "--max-delete takes a number of items, not '-1'"},
                    RefusalCase{"MaxDeleteOnlyForMirror", {"copy", "--max-delete", "1", "@/src", "@/dst"},
                                "unknown option --max-delete"},
                    // The helper's records carry no limit: it would remove without one.
                    RefusalCase{"MaxDeleteInAnArgumentFile",
                                {"mirror", "--max-delete", "1", "--argument-file", "@/args", "@/src", "@/dst"},
                                "--max-delete cannot be written into an argument file"},
                    RefusalCase{"BadPattern", {"copy", "--splice-pattern", "(", "@/src", "@/dst"},
                                "not a valid extended regular expression"},
                    // Several SOURCEs are one operation: none may land where another does, or be
                    // copied again while it is walked as part of another.
                    RefusalCase{"TwoSourcesOneName",
                                {"copy", "@/src", "@/other/src", "@/into"},
                                "SOURCEs '@/src' and '@/other/src' would both become '@/into/src'"},
                    RefusalCase{"SourceInsideAnEarlierSource",
                                {"clone", "@/src", "@/src/docs", "@/into"},
                                "SOURCE '@/src/docs' is inside SOURCE '@/src'"},
                    RefusalCase{"SourceHoldingAnEarlierSource",
                                {"copy", "@/src/docs", "@/src-link", "@/into"},
                                "SOURCE '@/src/docs' is inside SOURCE '@/src-link'"}),
    [](const testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.m_Name); });

// A SOURCE named twice (as given, or through a link to it) is copied once,
// with the warning cp gives.
TEST_F(TnvTreeCommandTest, ARepeatedSourceIsCopiedOnceWithAWarning) {
  MakeSampleTree(P("from"));
  MakeSymlink(S("from"), P("from-link"));
  fs::create_directories(P("to"));
  const RunResult r = Tnv({"copy", S("from"), S("from"), S("from") + "/", S("from-link"), S("to") + "/"});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("warning: source directory '" + S("from") + "' specified more than once"),
            std::string::npos)
      << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("warning: source directory '" + S("from-link") + "' specified more than once"),
            std::string::npos)
      << r.m_Stderr;
  OracleTree source = Scan(P("from")), copy = Scan(P("to/from"));
  ExpectSameItems(source, copy, "copy of a repeated SOURCE");
  EXPECT_EQ(Partition(P("from")), Partition(P("to/from")));
  EXPECT_EQ(Names(Scan(P("to"))).count("from-link"), 0u);
}

TEST_F(TnvTreeCommandTest, AnItemThatCannotBeCopiedFailsTheRunWithOne) {
  MakeSampleTree(P("src"));
  // A non-empty directory stands where a file must go.
  MakeFile(P("dst/a.txt/keep.txt"), "mine\n");
  const RunResult r = Tnv({"copy", "--quiet", "-T", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("a.txt"), std::string::npos) << r.m_Stderr;
  EXPECT_NE(r.m_Stderr.find("item"), std::string::npos) << r.m_Stderr;
  EXPECT_EQ(ReadBytes(P("dst/a.txt/keep.txt")), "mine\n");
  EXPECT_EQ(ReadBytes(P("dst/docs/sub/deep.txt")), std::string(70000, 'd')) << "the rest was copied";
}

#endif

}  // namespace
}  // namespace tnv::test
