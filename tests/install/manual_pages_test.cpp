// The manual pages and the package as a user receives them: the staged
// installation's pages read with gzip and man, the manual of tnv held against
// what `tnv COMMAND --help` says, and the Debian package's fields read back
// with dpkg-deb.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

#if defined(TNV_CMAKE_COMMAND) && defined(TNV_BUILD_DIR) && defined(TNV_GZIP) && defined(TNV_HAVE_HELP2MAN)

class StagedManualPages : public ::testing::Test {
 protected:
  void SetUp() override {
    const test::RunResult install =
        test::RunProgram({TNV_CMAKE_COMMAND, "--install", TNV_BUILD_DIR, "--prefix", "/usr"},
                         {{"DESTDIR", (m_Temp / "stage").string()}});
    ASSERT_EQ(install.m_ExitCode, 0) << install.m_Stdout << install.m_Stderr;
  }
  fs::path Usr() const { return m_Temp / "stage" / "usr"; }
  fs::path Page(const std::string& program) const { return Usr() / "share" / "man" / "man1" / (program + ".1.gz"); }
  // The roff text of a page, unpacked by gzip rather than by the build's own steps.
  std::string PageSource(const std::string& program) const {
    const test::RunResult unpacked = test::RunProgram({TNV_GZIP, "-dc", Page(program).string()});
    EXPECT_EQ(unpacked.m_ExitCode, 0) << program << ": " << unpacked.m_Stderr;
    return unpacked.m_Stdout;
  }

  test::TempDir m_Temp;
};

std::vector<std::string> ProgramsWithPages() {
  std::vector<std::string> programs{"tnv", "tnvreg", "HolderScan", "TnvUacHelper"};
#ifdef TNV_HAVE_TNVCONFIG
  programs.push_back("TnvConfig");
#endif
  return programs;
}

TEST_F(StagedManualPages, AreInstalledGzippedOnly) {
  for (const std::string& program : ProgramsWithPages()) {
    const std::string packed = test::ReadBytes(Page(program));
    ASSERT_GE(packed.size(), 2u) << program;
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b") << program << ": not gzip data";
    EXPECT_FALSE(fs::exists(Usr() / "share" / "man" / "man1" / (program + ".1"))) << program;
    EXPECT_NE(PageSource(program).find(".TH"), std::string::npos) << program;
  }
}

// man formats each page with every groff warning on; a page with broken roff
// (an unknown request, a table tbl cannot read) says so on standard error.
TEST_F(StagedManualPages, FormatWithoutWarnings) {
#ifndef TNV_MAN
  GTEST_SKIP() << "man (man-db) is not installed";
#else
  for (const std::string& program : ProgramsWithPages()) {
    const test::RunResult shown =
        test::RunProgram({TNV_MAN, "--warnings", "-l", Page(program).string()}, {{"MANWIDTH", "80"}, {"PAGER", "cat"}});
    EXPECT_EQ(shown.m_ExitCode, 0) << program;
    EXPECT_EQ(shown.m_Stderr, "") << program;
    EXPECT_NE(shown.m_Stdout.find("NAME"), std::string::npos) << program;
  }
#endif
}

// The help texts that help2man turns into pages: each entry must become a
// paragraph of its own, starting a line of the formatted page, not run on
// into the one before it.
struct EntriesOfAPage {
  const char* m_Program;
  std::vector<const char*> m_Entries;
};

const EntriesOfAPage kPageEntries[] = {
    {"tnvreg", {"KEY", "/v NAME", "/t TYPE", "/d DATA", "/f", "/reg:32"}},
    {"TnvUacHelper", {"D, F", "E, G, e, g", "h", "k", "z", "r", "s", "t", "v", "w"}},
};

TEST_F(StagedManualPages, HelpEntriesStartTheirOwnLines) {
#ifndef TNV_MAN
  GTEST_SKIP() << "man (man-db) is not installed";
#else
  for (const EntriesOfAPage& page : kPageEntries) {
    const test::RunResult shown = test::RunProgram({TNV_MAN, "-l", Page(page.m_Program).string()},
                                                   {{"MANWIDTH", "80"}, {"PAGER", "cat"}, {"MAN_KEEP_FORMATTING", ""}});
    ASSERT_EQ(shown.m_ExitCode, 0) << page.m_Program;
    for (const char* entry : page.m_Entries) {
      // The entry alone at the start of a line (after the indent), then at
      // least two blanks or the end of the line.
      const std::regex startsLine("(^|\n) +" + std::regex_replace(std::string(entry), std::regex(R"([/:,])"), R"(\$&)") +
                                  "(  |\n)");
      EXPECT_TRUE(std::regex_search(shown.m_Stdout, startsLine)) << page.m_Program << ": " << entry << "\n"
                                                                  << shown.m_Stdout;
    }
  }
#endif
}

// Every option that `tnv COMMAND --help` names is in the manual too, so that
// an option added to a command cannot be left out of `man tnv`.
TEST_F(StagedManualPages, TnvManualNamesEveryOptionOfEveryCommand) {
  std::string manual = PageSource("tnv");
  // In roff a minus sign is written "\-".
  manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");
  const fs::path tnv = Usr() / "bin" / "tnv";
  for (const char* command : {"copy", "clone", "move", "mirror", "backup", "link", "relink", "dupes", "scan"}) {
    const test::RunResult help = test::RunProgram({tnv.string(), command, "--help"});
    ASSERT_EQ(help.m_ExitCode, 0) << command;
    const std::regex option(R"((^|[\s\[,(|])(--?[A-Za-z][A-Za-z0-9-]*)(=[a-z-]+)?)");
    std::set<std::string> options;
    for (std::sregex_iterator it(help.m_Stdout.begin(), help.m_Stdout.end(), option), end; it != end; ++it) {
      options.insert((*it)[2].str() + (*it)[3].str());
    }
    EXPECT_FALSE(options.empty()) << command;
    EXPECT_NE(manual.find("tnv " + std::string(command)), std::string::npos) << "command " << command;
    for (const std::string& name : options) {
      EXPECT_NE(manual.find(name), std::string::npos) << "tnv " << command << " " << name;
    }
  }
}

TEST_F(StagedManualPages, PackageHasItsCopyrightFile) {
  const std::string text = test::ReadBytes(Usr() / "share" / "doc" / "tarnvell" / "copyright");
  EXPECT_TRUE(text.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  EXPECT_NE(text.find("\nCopyright: "), std::string::npos);
  EXPECT_NE(text.find("\nLicense: "), std::string::npos);
}

// The description as dpkg shows it: the summary line, then the long text,
// with nothing of how the build put it together (a list's ";").
TEST_F(StagedManualPages, PackageDescriptionReadsAsText) {
#if !defined(TNV_CPACK_COMMAND) || !defined(TNV_DPKG_DEB)
  GTEST_SKIP() << "cpack or dpkg-deb is not installed";
#else
  const fs::path out = m_Temp / "package";
  const test::RunResult pack = test::RunProgram(
      {TNV_CPACK_COMMAND, "-G", "DEB", "--config", std::string(TNV_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.string()});
  ASSERT_EQ(pack.m_ExitCode, 0) << pack.m_Stdout << pack.m_Stderr;
  fs::path deb;
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << pack.m_Stdout;
  const test::RunResult field = test::RunProgram({TNV_DPKG_DEB, "-f", deb.string(), "Description"});
  ASSERT_EQ(field.m_ExitCode, 0) << field.m_Stderr;
  EXPECT_TRUE(field.m_Stdout.starts_with("hard links, junctions, symbolic links and link-preserving tree copies\n"))
      << field.m_Stdout;
  EXPECT_NE(field.m_Stdout.find("Tarnvell creates hard links"), std::string::npos) << field.m_Stdout;
  EXPECT_EQ(field.m_Stdout.find(';'), std::string::npos) << field.m_Stdout;
  const test::RunResult contents = test::RunProgram({TNV_DPKG_DEB, "-c", deb.string()});
  EXPECT_NE(contents.m_Stdout.find("./usr/share/doc/tarnvell/copyright"), std::string::npos) << contents.m_Stdout;
  EXPECT_NE(contents.m_Stdout.find("./usr/share/man/man1/tnv.1.gz"), std::string::npos) << contents.m_Stdout;
#endif
}

#endif

}  // namespace
}  // namespace tnv
