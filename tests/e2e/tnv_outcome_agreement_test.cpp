// What a tree command says about failed items agrees with itself, run as a
// user runs it: the Failed column of the report, the failure lines, the JSON
// "failures" and the exit status; and an item that is already as it should
// be (a dangling link made by an earlier run) is counted as present, never
// as failed. The same cases run through tnv and through the elevated helper
// with an argument file, whose log is read back as UTF-16 text.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/support/mount_guard.h"
#include "tests/support/tree_oracle.h"
#include "tests/report/log_file_support.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

struct AgreementCase {
  const char* m_Name;
  // Builds "src" (and what stands in "dst" already) in the test's folder.
  std::function<void(const fs::path& folder)> m_Make;
  std::size_t m_Failed;    // failed items of the run checked, the second one
  const char* m_Row;       // the report row whose Skipped column holds the present item, or null
  const char* m_LinkName;  // a link below src whose copy must keep the source's text, or null
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.m_Name; }

// The numbers of a report table row ("  Symlink:    1   -   0 ..."); "-"
// reads as 0. The row of the last table in `text`.
std::vector<unsigned long> TableRow(const std::string& text, const std::string& label) {
  std::vector<unsigned long> numbers;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 9 || line.substr(0, 9).find(label) == std::string::npos) continue;
    numbers.clear();
    std::istringstream cells(line.substr(9));
    std::string cell;
    while (cells >> cell) numbers.push_back(cell == "-" ? 0 : std::stoul(cell));
  }
  return numbers;
}

// The table's Failed column (its last), summed over every row but the bytes.
unsigned long FailedColumn(const std::string& text) {
  unsigned long sum = 0;
  for (const char* label : {"Folder:", "File:", "Junction:", "MountPnt:", "RparsUkn:", "Symlink:"}) {
    const std::vector<unsigned long> row = TableRow(text, label);
    if (!row.empty()) sum += row.back();
  }
  return sum;
}

// The column after Linked: Skipped.
unsigned long SkippedColumn(const std::string& text, const std::string& label) {
  const std::vector<unsigned long> row = TableRow(text, label);
  return row.size() > 3 ? row[3] : 0;
}

// One number of the JSON report: "row":{..."column":N...}.
long JsonNumber(const std::string& json, const std::string& row, const std::string& column) {
  std::size_t at = 0;
  if (!row.empty()) {
    at = json.find("\"" + row + "\":{");
    if (at == std::string::npos) return -1;
  }
  const std::string key = "\"" + column + "\":";
  at = json.find(key, at);
  if (at == std::string::npos) return -1;
  return std::stol(json.substr(at + key.size()));
}

long JsonFailed(const std::string& json) {
  long sum = 0;
  for (const char* row : {"folders", "files", "symlinks", "junctions", "mountPoints", "otherReparsePoints"})
    for (const char* column : {"failed", "linkFailed", "removeFailed"})
      if (const long n = JsonNumber(json, row, column); n > 0) sum += n;
  return sum;
}

std::size_t CountedFailureLines(const std::string& text) {
  std::size_t n = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] == '!') ++n;
  return n;
}

// The report row names of the JSON object, by the table's labels.
std::string TableLabel(const std::string& row) {
  if (row == "symlinks") return "Symlink:";
  if (row == "junctions") return "Junction:";
  return "File:";
}

class OutcomeAgreementTest : public TnvFixture, public ::testing::WithParamInterface<AgreementCase> {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    GetParam().m_Make(m_Temp.Path());
  }
  // The copy keeps what a link below src says.
  void ExpectLinkKept(const fs::path& copy) {
    if (GetParam().m_LinkName == nullptr) return;
    EXPECT_EQ(fs::read_symlink(copy / GetParam().m_LinkName), fs::read_symlink(P("src") / GetParam().m_LinkName));
  }
};

TEST_P(OutcomeAgreementTest, TnvCopyRunTwiceAgreesWithItself) {
  const AgreementCase& c = GetParam();
  (void)Tnv({"copy", "--quiet", "-T", S("src"), S("dst")});  // the first run; the second is checked
  const RunResult json = Tnv({"copy", "--json", "-T", S("src"), S("dst")});
  const RunResult table = Tnv({"copy", "-T", S("src"), S("dst")});
  for (const RunResult* r : {&json, &table}) {
    EXPECT_EQ(r->m_ExitCode, c.m_Failed == 0 ? 0 : 1) << r->m_Stderr;
    EXPECT_EQ(CountedFailureLines(r->m_Stderr), c.m_Failed) << r->m_Stderr;
  }
  EXPECT_EQ(JsonNumber(json.m_Stdout, "", "failures"), static_cast<long>(c.m_Failed)) << json.m_Stdout;
  EXPECT_EQ(JsonFailed(json.m_Stdout), static_cast<long>(c.m_Failed)) << json.m_Stdout;
  EXPECT_EQ(FailedColumn(table.m_Stdout), c.m_Failed) << table.m_Stdout;
  if (c.m_Row != nullptr) {
    EXPECT_EQ(JsonNumber(json.m_Stdout, c.m_Row, "skipped"), 1) << json.m_Stdout;
    EXPECT_EQ(SkippedColumn(table.m_Stdout, TableLabel(c.m_Row)), 1u) << table.m_Stdout;
  }
  ExpectLinkKept(P("dst"));
}

#ifdef TNV_EXE_TnvUacHelper
TEST_P(OutcomeAgreementTest, HelperRunTwiceAgreesWithItsLog) {
  const AgreementCase& c = GetParam();
  ASSERT_EQ(Tnv({"copy", "--argument-file", S("args"), "--log", S("unused.log"), "-T", S("src"), S("dst")})
                .m_ExitCode,
            0);
  const auto helper = [&] {
    return RunProgram({TNV_EXE_TnvUacHelper, S("args")}, {{"TARNVELL_REGISTRY_DIR", S("registry")},
                                                          {"TMPDIR", S("tmp")}});
  };
  (void)helper();
  const fs::path log = P("tmp") / "Tarnvell.log";
  fs::remove(log);  // the second run's log alone
  const RunResult second = helper();
  // A multi-item command leaves the helper's result as it was: 1, none ran.
  EXPECT_EQ(second.m_ExitCode, 1) << second.m_Stderr;
  ASSERT_TRUE(fs::exists(log));
  std::u16string units = ReadUtf16Units(log);
  if (!units.empty() && units[0] == kBom) units.erase(0, 1);
  std::string text;
  for (const char16_t u : units) text += u < 0x80 ? static_cast<char>(u) : '?';
  EXPECT_EQ(CountedFailureLines(text), c.m_Failed) << text;
  EXPECT_EQ(FailedColumn(text), c.m_Failed) << text;
  if (c.m_Row != nullptr) {
    EXPECT_EQ(SkippedColumn(text, TableLabel(c.m_Row)), 1u) << text;
  }
  ExpectLinkKept(P("dst"));
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeAgreementTest,
    ::testing::Values(
        AgreementCase{"DanglingSymbolicLinkIsPresentTheSecondTime",
                      [](const fs::path& folder) {
                        MakeFile(folder / "src" / "f", "kept\n");
                        MakeSymlink((folder / "gone").string(), folder / "src" / "dangling");
                      },
                      0, "symlinks", "dangling"},
        AgreementCase{"DanglingJunctionIsPresentTheSecondTime",
                      [](const fs::path& folder) {
                        fs::create_directories(folder / "src");
                        MakeSymlink("/." + (folder / "gone-folder").string(), folder / "src" / "junction");
                      },
                      0, "junctions", "junction"},
        AgreementCase{"FileWhereAFolderStandsFailsWithItsLine",
                      [](const fs::path& folder) {
                        MakeFile(folder / "src" / "a.txt", "new\n");
                        MakeFile(folder / "src" / "b.txt", "fine\n");
                        MakeFile(folder / "dst" / "a.txt" / "keep.txt", "mine\n");
                      },
                      1, nullptr, nullptr}),
    [](const testing::TestParamInfo<AgreementCase>& row) { return std::string(row.param.m_Name); });


// A number of the JSON report as python3's own parser reads it: `keys` joined
// by dots ("files.failed"); -1 when it cannot be read.
long PythonJsonNumber(const std::string& json, const std::string& keys) {
  const char* program =
      "import json, sys\n"
      "v = json.loads(sys.stdin.read())\n"
      "for k in sys.argv[1].split('.'):\n"
      "    v = v[k]\n"
      "print(int(v))\n";
  const RunResult parsed = RunProgram({"/usr/bin/env", "python3", "-c", program, keys}, {}, json);
  if (parsed.m_ExitCode != 0) return -1;
  return std::stol(parsed.m_Stdout);
}

// The column of a table row by its index (0 Total, 1 Copied, 2 Linked, 3 Skipped).
unsigned long Column(const std::string& text, const std::string& label, std::size_t index) {
  const std::vector<unsigned long> row = TableRow(text, label);
  return row.size() > index ? row[index] : 999;
}

// The finished backups of `vault`, oldest first.
std::vector<fs::path> Backups(const fs::path& vault) {
  std::vector<fs::path> out;
  for (const fs::directory_entry& entry : fs::directory_iterator(vault))
    if (entry.is_directory()) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

class TnvReportAgreementTest : public TnvFixture {};

// A later backup's unchanged file is a hard link to the earlier backup's copy:
// the report counts it as linked, in the table and in the JSON alike.
TEST_F(TnvReportAgreementTest, BackupCountsAnUnchangedFileAsLinked) {
  MakeFile(P("src") / "a.txt", "same\n");
  const RunResult first = Tnv({"backup", "--quiet", S("src"), S("vault")});
  ASSERT_EQ(first.m_ExitCode, 0) << first.m_Stderr;
  const RunResult json = Tnv({"backup", "--json", S("src"), S("vault")});
  const RunResult table = Tnv({"backup", S("src"), S("vault")});
  for (const RunResult* r : {&json, &table}) EXPECT_EQ(r->m_ExitCode, 0) << r->m_Stderr;

  const std::vector<fs::path> backups = Backups(P("vault"));
  ASSERT_EQ(backups.size(), 3u);
  struct stat firstCopy {};
  ASSERT_EQ(::lstat((backups[0] / "a.txt").c_str(), &firstCopy), 0);
  EXPECT_EQ(firstCopy.st_nlink, 3u) << "one name in each backup";
  for (const fs::path& later : {backups[1], backups[2]}) {
    struct stat st {};
    ASSERT_EQ(::lstat((later / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, firstCopy.st_ino) << later << " links to the earlier copy";
  }

  EXPECT_EQ(PythonJsonNumber(json.m_Stdout, "files.linked"), 1) << json.m_Stdout;
  EXPECT_EQ(PythonJsonNumber(json.m_Stdout, "files.skipped"), 0) << json.m_Stdout;
  EXPECT_EQ(PythonJsonNumber(json.m_Stdout, "bytes.linked"), 5) << json.m_Stdout;
  EXPECT_EQ(PythonJsonNumber(json.m_Stdout, "files.total"), 1) << json.m_Stdout;
  EXPECT_EQ(Column(table.m_Stdout, "File:", 2), 1u) << table.m_Stdout;
  EXPECT_EQ(Column(table.m_Stdout, "File:", 3), 0u) << table.m_Stdout;
  EXPECT_EQ(Column(table.m_Stdout, "Byte:", 2), 5u) << table.m_Stdout;
}

// A file whose content arrives but whose extended attribute the destination
// refuses (ramfs keeps none) is a failed item: its failure line, the Failed
// column, the JSON's "failures" and "failed" and the exit status all say so.
TEST_F(TnvReportAgreementTest, FileWhoseAttributeIsRefusedCountsAsFailed) {
  MakeFile(P("src") / "a.txt", "content\n");
  MakeFile(P("src") / "b.txt", "plain\n");
  const std::string value = "kept";
  if (::setxattr(S("src/a.txt").c_str(), "user.note", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "the test's folder keeps no user extended attributes: " << std::strerror(errno);
  MountCleanup unmount(m_Temp.Path());
  fs::create_directories(P("ram"));
  if (::mount("none", S("ram").c_str(), "ramfs", 0, "") != 0)
    GTEST_SKIP() << "cannot mount a ramfs here (needs root): " << std::strerror(errno);
  if (::setxattr(S("ram").c_str(), "user.note", value.data(), value.size(), 0) == 0)
    GTEST_SKIP() << "this kernel's ramfs keeps user extended attributes";

  const RunResult json = Tnv({"copy", "--json", "-T", S("src"), S("ram") + "/json"});
  const RunResult table = Tnv({"copy", "-T", S("src"), S("ram") + "/table"});
  for (const RunResult* r : {&json, &table}) {
    EXPECT_EQ(r->m_ExitCode, 1) << r->m_Stderr;
    EXPECT_EQ(CountedFailureLines(r->m_Stderr), 1u) << r->m_Stderr;
    EXPECT_NE(r->m_Stderr.find("a.txt"), std::string::npos) << r->m_Stderr;
  }
  EXPECT_EQ(PythonJsonNumber(json.m_Stdout, "failures"), 1) << json.m_Stdout;
  EXPECT_EQ(PythonJsonNumber(json.m_Stdout, "files.failed"), 1) << json.m_Stdout;
  EXPECT_EQ(PythonJsonNumber(json.m_Stdout, "files.copied"), 1) << json.m_Stdout;
  EXPECT_EQ(FailedColumn(table.m_Stdout), 1u) << table.m_Stdout;
  EXPECT_EQ(Column(table.m_Stdout, "File:", 1), 1u) << table.m_Stdout;
  std::ifstream copied(P("ram") / "table" / "b.txt");
  std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "plain\n");
}

#endif

}  // namespace
}  // namespace tnv::test
