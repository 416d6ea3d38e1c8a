// What the programs say to a script, run as a user runs them: --version is
// one line on every program and does nothing else; a usage error is one line
// saying what was wrong and one pointing at the help, exit 2; a failure's
// reason is in the system's own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/support/test_support.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#if defined(TNV_EXE_tnv) && defined(TNV_EXE_tnvreg) && defined(TNV_EXE_TnvUacHelper) && defined(TNV_EXE_HolderScan)

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct VersionCase {
  const char* m_Name;
  const char* m_Program;
};

class VersionTest : public TnvFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, PrintsOneLineOfNameAndVersionAndDoesNothingElse) {
  const RunResult r = RunProgram({GetParam().m_Program, "--version"},
                                 {{"TARNVELL_REGISTRY_DIR", S("registry")}, {"TMPDIR", S("tmp")}});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_EQ(r.m_Stderr, "");
  const std::regex line(std::string(GetParam().m_Name) + R"( \(Tarnvell\) [0-9]+\.[0-9]+\.[0-9]+\n)");
  EXPECT_TRUE(std::regex_match(r.m_Stdout, line)) << r.m_Stdout;
  // HolderScan writes its list file on every scan: asked for its version it
  // must not scan.
  EXPECT_TRUE(fs::is_empty(P("tmp"))) << "the program did work besides printing its version";
}

INSTANTIATE_TEST_SUITE_P(Programs, VersionTest,
                         ::testing::Values(VersionCase{"tnv", TNV_EXE_tnv}, VersionCase{"tnvreg", TNV_EXE_tnvreg},
                                           VersionCase{"TnvUacHelper", TNV_EXE_TnvUacHelper},
                                           VersionCase{"HolderScan", TNV_EXE_HolderScan}),
                         [](const testing::TestParamInfo<VersionCase>& row) { return std::string(row.param.m_Name); });

struct UsageCase {
  const char* m_Name;
  std::vector<std::string> m_Args;
  const char* m_FirstLine;  // what was wrong
  const char* m_HelpFor;    // "tnv copy": the command whose help the second line names
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.m_Name; }

class UsageErrorTest : public TnvFixture, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrorTest, SaysWhatWasWrongAndWhereTheHelpIs) {
  const UsageCase& c = GetParam();
  const RunResult r = Tnv(ArgsIn(c.m_Args));
  EXPECT_EQ(r.m_ExitCode, 2);
  EXPECT_EQ(r.m_Stdout, "");
  const std::vector<std::string> lines = Lines(r.m_Stderr);
  ASSERT_EQ(lines.size(), 2u) << r.m_Stderr;
  EXPECT_EQ(lines[0], c.m_FirstLine);
  EXPECT_EQ(lines[1], std::string("Try '") + c.m_HelpFor + " --help'.");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UsageErrorTest,
    ::testing::Values(UsageCase{"NoCommand", {}, "tnv: missing command", "tnv"},
                      UsageCase{"UnknownCommand", {"frobnicate"}, "tnv: unknown command frobnicate", "tnv"},
                      UsageCase{"CopyUnknownOption", {"copy", "--bogus", "@/a", "@/b"},
                                "tnv copy: unknown option --bogus for tnv copy", "tnv copy"},
                      UsageCase{"MirrorUnknownOption", {"mirror", "-T", "@/a", "@/b"},
                                "tnv mirror: unknown option -T for tnv mirror", "tnv mirror"},
                      UsageCase{"ScanUnknownOption", {"scan", "--bogus"}, "tnv scan: unknown option --bogus", "tnv scan"},
                      UsageCase{"DupesUnknownOption", {"dupes", "--bogus"}, "tnv dupes: unknown option --bogus",
                                "tnv dupes"},
                      UsageCase{"LinkUnknownOption", {"link", "--bogus"}, "tnv link: unknown option --bogus", "tnv link"},
                      UsageCase{"RelinkWithoutKind", {"relink"}, "tnv relink: say which kind of link", "tnv relink"}),
    [](const testing::TestParamInfo<UsageCase>& row) { return std::string(row.param.m_Name); });

// A failure line's reason is the C library's words and the errno name, never
// a Windows code in parentheses.
TEST_F(TnvFixture, AFailedItemsReasonIsInTheSystemsWords) {
  MakeFile(P("src") / "a.txt", "new\n");
  MakeFile(P("dst") / "a.txt" / "keep.txt", "mine\n");
  const RunResult r = Tnv({"copy", "-T", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stderr;
  bool any = false;
  for (const std::string& line : Lines(r.m_Stderr)) {
    if (line.empty() || line[0] != '!') continue;
    any = true;
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(: [a-z][^()]* \(E[A-Z0-9]+\)$)"))) << line;
    EXPECT_FALSE(std::regex_search(line, std::regex(R"(\([0-9]+\)$)"))) << line;
  }
  EXPECT_TRUE(any) << r.m_Stderr;
}

#endif

}  // namespace
}  // namespace tnv::test
