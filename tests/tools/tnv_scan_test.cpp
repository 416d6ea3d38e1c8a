// tnv scan run as a user runs it, on real trees, checked with stat.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/text.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"
#include "tools/tnv/json_text.h"
#include "tools/tnv/scan_options.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// path -> group number, for the files of a --json listing.
std::map<std::string, long> GroupsOf(const std::string& json) {
  static const std::regex kFile(R"re(^\{"path":"([^"]*)".*"group":(\d+))re");
  std::map<std::string, long> groups;
  std::istringstream lines(json);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_search(line, m, kFile)) groups[m[1]] = std::stol(m[2]);
  return groups;
}

TEST(TnvScanTest, HardLinkGroupsEqualThoseStatShows) {
  test::TempDir temp;
  const fs::path src = temp / "src";
  std::mt19937 rng(7);
  for (int d = 0; d < 10; ++d) fs::create_directories(src / test::Numbered("d", d) / "sub");
  std::vector<fs::path> files;
  for (int i = 0; i < 60; ++i) {
    const fs::path p = src / test::Numbered("d", i % 10) / (i % 3 ? "sub" : "") / test::Numbered("f", i);
    test::WriteBytes(p, std::string(static_cast<std::size_t>(i), 'x'));
    files.push_back(p);
  }
  for (int i = 0; i < 25; ++i) {
    const fs::path p = src / test::Numbered("d", static_cast<long long>(rng() % 10)) / test::Numbered("h", i);
    fs::create_hard_link(files[rng() % files.size()], p);
    files.push_back(p);
  }
  fs::create_symlink("d0", src / "dirlink");

  const test::RunResult r = test::RunProgram({TNV_EXE_tnv, "scan", "--json", src.string()});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  const auto groups = GroupsOf(r.m_Stdout);
  ASSERT_EQ(groups.size(), files.size());

  // Two names are in one group exactly when stat gives them one inode.
  std::map<ino_t, std::set<long>> groupsByInode;
  std::map<long, std::set<ino_t>> inodesByGroup;
  for (const fs::path& f : files) {
    struct stat st;
    ASSERT_EQ(lstat(f.c_str(), &st), 0);
    ASSERT_TRUE(groups.count(f.string())) << f;
    const long g = groups.at(f.string());
    groupsByInode[st.st_ino].insert(g);
    inodesByGroup[g].insert(st.st_ino);
  }
  for (const auto& [inode, gs] : groupsByInode) EXPECT_EQ(gs.size(), 1u) << inode;
  for (const auto& [g, inodes] : inodesByGroup) EXPECT_EQ(inodes.size(), 1u) << g;
  EXPECT_NE(r.m_Stdout.find("\"statistics\""), std::string::npos);
}

TEST(TnvScanTest, WritesAJobInUtf16WithTheEntriesAndTheAnchor) {
  test::TempDir temp;
  fs::create_directories(temp / "src");
  test::WriteBytes(temp / "src" / "a", "abc");
  const test::RunResult r = test::RunProgram({TNV_EXE_tnv, "scan", (temp / "src").string()});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  const std::string expectedStart = test::Utf16LeBytes("1\n" + (temp / "src" / "a").string() + "\"80,");
  EXPECT_EQ(r.m_Stdout.substr(0, expectedStart.size()), expectedStart);
  const std::string anchor = test::Utf16LeBytes("1\n" + (temp / "src").string() + "\"" + (temp / "src").string());
  EXPECT_NE(r.m_Stdout.find(anchor), std::string::npos);
}

TEST(TnvScanTest, UsageErrorsAndWalkFailuresHaveTheirExitCodes) {
  test::TempDir temp;
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "scan"}).m_ExitCode, 2);
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "scan", "--bogus", temp.Str()}).m_ExitCode, 2);
  // An empty operand would walk the working folder.
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "scan", ""}).m_ExitCode, 2);
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "bogus"}).m_ExitCode, 2);
  const test::RunResult help = test::RunProgram({TNV_EXE_tnv, "scan", "--help"});
  EXPECT_EQ(help.m_ExitCode, 0);
  EXPECT_NE(help.m_Stdout.find("--unroll"), std::string::npos);
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "scan", "--json", (temp / "missing").string()}).m_ExitCode, 1);

  fs::create_directories(temp / "src" / "d");
  fs::create_symlink("/./" + (temp / "src" / "d").string().substr(1), temp / "src" / "d" / "loop");
  const test::RunResult cycle = test::RunProgram({TNV_EXE_tnv, "scan", "--json", (temp / "src").string()});
  EXPECT_EQ(cycle.m_ExitCode, 1);
  EXPECT_NE(cycle.m_Stdout.find("\"error\":1059,\"kind\":19"), std::string::npos) << cycle.m_Stdout;
}

// -x has no word in the job the scan prints: it is refused with why, not
// taken for an unknown option, and nothing is printed on standard output.
TEST(TnvScanTest, LeavingMountsOutIsRefusedWithWhy) {
  test::TempDir temp;
  fs::create_directories(temp / "src");
  for (const char* option : {"-x", "--one-file-system", "--mounts=leave-out"}) {
    for (const char* form : {"", "--json"}) {
      std::vector<std::string> args{TNV_EXE_tnv, "scan", option, (temp / "src").string()};
      if (*form != '\0') args.insert(args.begin() + 2, form);
      const test::RunResult r = test::RunProgram(args);
      EXPECT_EQ(r.m_ExitCode, 2) << option << " " << form;
      EXPECT_NE(r.m_Stderr.find(std::string("tnv scan: ") + option + " cannot be carried by the job"),
                std::string::npos)
          << r.m_Stderr;
      EXPECT_EQ(r.m_Stdout, "") << option << " " << form;
    }
  }
}

// A relative source in a working folder that no longer exists has no full
// path: the scan says so and walks nothing, instead of scanning an empty
// source.
TEST(TnvScanTest, RefusesASourceWhoseFullPathCannotBeFormed) {
  test::TempDir temp;
  const std::string script = "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" scan --json src";
  const test::RunResult r = test::RunProgram({"/bin/sh", "-c", "cd \"$1\" && " + script, TNV_EXE_tnv, temp.Str()});
  EXPECT_EQ(r.m_ExitCode, 1);
  EXPECT_NE(r.m_Stderr.find("tnv scan: src: cannot form the full path: no such file or directory (ENOENT)"), std::string::npos) << r.m_Stderr;
  EXPECT_EQ(r.m_Stdout, "");
}

// A name that a job cannot carry (it holds a double quote) is left out of the
// written job with a failure line; every other entry is written.
TEST(TnvScanTest, NameWithAQuoteIsLeftOutOfTheJobAndTheRestWritten) {
  test::TempDir temp;
  const fs::path src = temp / "src";
  fs::create_directories(src);
  test::WriteBytes(src / "say \"hi\"", "x");
  test::WriteBytes(src / "plain", "y");
  const test::RunResult r = test::RunProgram({TNV_EXE_tnv, "scan", src.string()});
  EXPECT_EQ(r.m_ExitCode, 1);
  EXPECT_NE(r.m_Stdout.find(test::Utf16LeBytes("1\n" + (src / "plain").string() + "\"80,")), std::string::npos)
      << r.m_Stderr;
  EXPECT_EQ(r.m_Stdout.find(test::Utf16LeBytes("say")), std::string::npos);
  EXPECT_NE(r.m_Stderr.find((src / "say \"hi\"").string() + ": the name is not valid (kind 22)"), std::string::npos)
      << r.m_Stderr;
}

// The statistics say whether the walk went through or what stopped it.
TEST(TnvScanTest, StatisticsTellTheWalksResult) {
  test::TempDir temp;
  fs::create_directories(temp / "src");
  const test::RunResult ok = test::RunProgram({TNV_EXE_tnv, "scan", "--json", (temp / "src").string()});
  EXPECT_EQ(ok.m_ExitCode, 0);
  EXPECT_NE(ok.m_Stdout.find("{\"statistics\":{\"walkResult\":0,"), std::string::npos) << ok.m_Stdout;
  const test::RunResult missing = test::RunProgram({TNV_EXE_tnv, "scan", "--json", (temp / "none").string()});
  EXPECT_EQ(missing.m_ExitCode, 1);
  EXPECT_NE(missing.m_Stdout.find("{\"statistics\":{\"walkResult\":3,"), std::string::npos) << missing.m_Stdout;
}

// The attribute word of the --json line of `path`, or -1.
long AttributesOf(const std::string& json, const fs::path& path) {
  std::string key = "{\"path\":";
  tool::AppendJsonString(key, U16(path.string()));
  key += ",\"attributes\":";
  const std::size_t at = json.find(key);
  return at == std::string::npos ? -1 : std::stol(json.substr(at + key.size()));
}

// A bind mount inside the tree and a dangling junction come out as entries
// of their kind: a directory reparse point each, counted as a mount point and
// a junction, with nothing below the mount point and no failure.
TEST(TnvScanTest, BindMountAndDanglingJunctionListAsTheirKind) {
  test::TempDir temp;
  test::MountCleanup unmount(temp.Path());
  const fs::path src = temp / "src";
  fs::create_directories(src / "mounted");
  fs::create_directories(temp / "other");
  test::WriteBytes(temp / "other" / "inside", "x");
  fs::create_symlink("/." + (temp / "gone").string(), src / "dangling");
  if (::mount((temp / "other").c_str(), (src / "mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here (" << std::strerror(errno) << "); needs CAP_SYS_ADMIN";

  const test::RunResult r = test::RunProgram({TNV_EXE_tnv, "scan", "--json", src.string()});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_EQ(r.m_Stdout.find("\"failure\""), std::string::npos) << r.m_Stdout;
  EXPECT_EQ(AttributesOf(r.m_Stdout, src / "mounted"), 0x410) << r.m_Stdout;
  EXPECT_EQ(AttributesOf(r.m_Stdout, src / "dangling"), 0x410) << r.m_Stdout;
  EXPECT_EQ(AttributesOf(r.m_Stdout, src / "mounted" / "inside"), -1);
  EXPECT_NE(r.m_Stdout.find("\"junctions\":1,\"mountPoints\":1,"), std::string::npos) << r.m_Stdout;

  // Independent check of what the tree holds: the mount is there, the
  // junction's text is as made.
  const auto mounts = test::MountPointsBelow(src);
  EXPECT_EQ(mounts, std::vector<std::string>{(src / "mounted").string()});
  EXPECT_EQ(fs::read_symlink(src / "dangling").string(), "/." + (temp / "gone").string());
}

// What a script reads of a link and of attributes: python3 parses each line
// and prints "path|target|attribute names".
TEST(TnvScanTest, JsonGivesLinkTargetsAndAttributeWords) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  test::TempDir temp;
  const fs::path src = temp / "src";
  fs::create_directories(src / "d");
  test::WriteBytes(src / "f", "x");
  fs::create_symlink("f", src / "to-file");
  fs::create_symlink("d", src / "to-dir");
  fs::create_symlink("../nowhere", src / "dangling");
  const test::RunResult r = test::RunProgram({TNV_EXE_tnv, "scan", "--json", src.string()});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  const char* program =
      "import json, sys\n"
      "for line in sys.stdin:\n"
      "    v = json.loads(line)\n"
      "    if 'path' in v: print(v['path'].rsplit('/', 1)[1] + '|' + str(v['target']) + '|' + "
      "','.join(v['attributeNames']))\n";
  const test::RunResult parsed = test::RunProgram({"/usr/bin/env", "python3", "-c", program}, {}, r.m_Stdout);
  ASSERT_EQ(parsed.m_ExitCode, 0) << parsed.m_Stderr << r.m_Stdout;
  std::set<std::string> lines;
  std::istringstream in(parsed.m_Stdout);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  EXPECT_EQ(lines, (std::set<std::string>{"d|None|directory", "f|None|normal", "to-file|f|reparsePoint",
                                          "to-dir|d|directory,reparsePoint", "dangling|../nowhere|reparsePoint"}))
      << r.m_Stdout;
}

// A person at a terminal reads UTF-8 lines; a file or a pipe still gets the
// job (as --job gives it anywhere). The terminal is script(1)'s.
TEST(TnvScanTest, TerminalGetsReadableLinesAndAPipeTheJob) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
  test::TempDir temp;
  const fs::path src = temp / "src";
  fs::create_directories(src / "d");
  test::WriteBytes(src / "d" / "f\xC3\xA9", std::string(3000, 'x'));
  fs::create_hard_link(src / "d" / "f\xC3\xA9", src / "g");
  fs::create_symlink("d", src / "to-dir");
  const test::RunResult shown = test::RunProgram(
      {"/usr/bin/script", "-qec", std::string("'") + TNV_EXE_tnv + "' scan '" + src.string() + "'", "/dev/null"});
  ASSERT_EQ(shown.m_ExitCode, 0) << shown.m_Stderr << shown.m_Stdout;
  std::string text = shown.m_Stdout;
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r')) text.erase(at, 1);
  const std::string s = src.string();
  EXPECT_NE(text.find("l  " + s + "/to-dir -> d\n"), std::string::npos) << text;
  EXPECT_NE(text.find("d  " + s + "/d\n"), std::string::npos) << text;
  EXPECT_NE(text.find("f  " + s + "/d/f\xC3\xA9  2.93 KiB  hard-link group 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("f  " + s + "/g  2.93 KiB  hard-link group 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2 folders, 2 files (5.86 KiB), 1 symbolic links, 0 junctions, 0 mount points; "
                      "1 hard-link groups\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('\0'), std::string::npos) << "no UTF-16 on a terminal";

  for (const std::vector<std::string>& args : {std::vector<std::string>{TNV_EXE_tnv, "scan", src.string()},
                                               std::vector<std::string>{TNV_EXE_tnv, "scan", "--job", src.string()}}) {
    const test::RunResult piped = test::RunProgram(args);
    ASSERT_EQ(piped.m_ExitCode, 0) << piped.m_Stderr;
    EXPECT_NE(piped.m_Stdout.find(std::string("/\0t\0o\0-\0d\0i\0r\0", 14)), std::string::npos)
        << "the job, in UTF-16LE";
  }
}

#endif

TEST(ScanOptionsTest, ParsesFlagsAndSources) {
  tool::ScanOptions o;
  std::string error;
  ASSERT_TRUE(tool::ParseScanOptions({"--unroll", "a", "--json", "--", "--splice"}, o, error));
  EXPECT_TRUE(o.m_Unroll);
  EXPECT_TRUE(o.m_Json);
  EXPECT_FALSE(o.m_Splice);
  EXPECT_EQ(o.m_Sources, (std::vector<std::string>{"a", "--splice"}));
  EXPECT_FALSE(tool::ParseScanOptions({}, o, error));
  EXPECT_FALSE(tool::ParseScanOptions({"--x", "a"}, o, error));
}

TEST(JsonTextTest, EscapesQuotesControlsAndRawBytes) {
  std::string out;
  tool::AppendJsonString(out, u"a\"b\\c\n\u00e4\xdc80");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\u000a\xc3\xa4\\udc80\"");
  out.clear();
  tool::AppendJsonString(out, u"\U0001F600");
  EXPECT_EQ(out, "\"\xf0\x9f\x98\x80\"");
}

}  // namespace
}  // namespace tnv
