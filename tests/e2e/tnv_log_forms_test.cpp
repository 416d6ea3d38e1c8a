// tnv's --log as a Linux user reads it: UTF-8 text with LF line ends by
// default, the helper's UTF-16 form when asked for, standard output for
// "-"; the lines themselves are the same in every form. The bytes are read
// back here without the code under test.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/support/log_file.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// The item lines ("+f /path") of a log's lines, with the destination's name
// put back to "dst", so that two runs into two folders compare.
std::vector<std::string> ItemLines(const std::vector<std::string>& lines, const std::string& destination) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    if (line.size() < 3 || line[2] != ' ' || line[0] != '+') continue;
    if (const std::size_t at = line.find(destination); at != std::string::npos)
      line.replace(at, destination.size(), "dst");
    out.push_back(line);
  }
  return out;
}

struct LogFormCase {
  const char* m_Name;
  std::vector<std::string> m_Options;  // before --log
  bool m_ToStandardOutput;             // --log -
  bool m_Utf16;                        // the helper's form is expected
};

void PrintTo(const LogFormCase& c, std::ostream* out) { *out << c.m_Name; }

class TnvLogFormTest : public TnvFixture, public testing::WithParamInterface<LogFormCase> {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    MakeSampleTree(P("src"));
  }
};

TEST_P(TnvLogFormTest, WritesTheSameLinesInTheAskedForm) {
  const LogFormCase& c = GetParam();
  // The reference: the helper's own form, read as the helper's log is read.
  const RunResult reference =
      Tnv({"copy", "--quiet", "--log-format=utf16", "--log", S("reference.log"), "-T", S("src"), S("ref")});
  ASSERT_EQ(reference.m_ExitCode, 0) << reference.m_Stderr;
  const LogFileText expected = ReadLogFile(P("reference.log"));
  ASSERT_TRUE(expected.m_Bom);

  std::vector<std::string> args{"copy", "--quiet"};
  args.insert(args.end(), c.m_Options.begin(), c.m_Options.end());
  args.insert(args.end(), {"--log", c.m_ToStandardOutput ? "-" : S("run.log"), "-T", S("src"), S("out")});
  const RunResult r = Tnv(args);
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_FALSE(fs::exists(P("-"))) << "no file named -";
  const std::string bytes = c.m_ToStandardOutput ? r.m_Stdout : ReadBytes(P("run.log"));
  ASSERT_FALSE(bytes.empty());
  if (c.m_Utf16) {
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  } else {
    EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE") << "no byte-order mark";
    EXPECT_EQ(bytes.find('\0'), std::string::npos) << "UTF-8, not UTF-16";
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << "LF line ends";
    EXPECT_EQ(bytes.back(), '\n');
  }
  std::vector<std::string> lines;
  if (c.m_ToStandardOutput) {
    WriteBytes(P("stdout.log"), bytes);
    lines = ReadLogFile(P("stdout.log")).m_Lines;
  } else {
    lines = ReadLogFile(P("run.log")).m_Lines;
  }
  const std::vector<std::string> items = ItemLines(lines, S("out"));
  EXPECT_FALSE(items.empty());
  EXPECT_EQ(items, ItemLines(expected.m_Lines, S("ref")));
  // The non-ASCII name is the same letters in UTF-8.
  bool named = false;
  for (const std::string& line : items) named = named || line.find("Zürich café.txt") != std::string::npos;
  EXPECT_TRUE(named);
}

const LogFormCase kLogFormCases[] = {
    {"DefaultIsUtf8", {}, false, false},
    {"Utf8AskedFor", {"--log-format=utf8"}, false, false},
    {"Utf16AskedFor", {"--log-format", "utf16"}, false, true},
    {"StandardOutput", {}, true, false},
    {"StandardOutputUtf16", {"--log-format=utf16"}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Forms, TnvLogFormTest, testing::ValuesIn(kLogFormCases),
                         [](const testing::TestParamInfo<LogFormCase>& c) { return std::string(c.param.m_Name); });

class TnvLogUsageTest : public TnvFixture {};

// Both would be standard output: refused before anything is done.
TEST_F(TnvLogUsageTest, LogToStandardOutputWithAnotherUserOfItIsAUsageError) {
  MakeSampleTree(P("src"));
  for (const char* other : {"--json", "--dry-run", "-v"}) {
    const RunResult r = Tnv({"copy", other, "--log", "-", "-T", S("src"), S("dst")});
    EXPECT_EQ(r.m_ExitCode, 2) << other;
    EXPECT_NE(r.m_Stderr.find(std::string("--log - and ") + other), std::string::npos) << r.m_Stderr;
    EXPECT_FALSE(fs::exists(P("dst"))) << other;
    EXPECT_TRUE(r.m_Stdout.empty()) << r.m_Stdout;
  }
}

// The Byte row of the last report table in `lines`, or "" without one.
std::string ByteRow(const std::vector<std::string>& lines) {
  std::string row;
  for (std::string line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("    Byte:")) row = line;
  }
  return row;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class TnvReportUnitsTest : public TnvFixture {};

// The table on standard output counts bytes as the progress display does;
// the helper's log keeps its own fixed form of the same numbers.
TEST_F(TnvReportUnitsTest, TheTableShowsMebibytesAndTheLogItsFixedForm) {
  for (const char* name : {"one", "two", "three"}) MakeFile(P("src") / name, std::string(1 << 20, 'x'));
  const RunResult r = Tnv({"copy", "--log-format=utf16", "--log", S("run.log"), "-T", S("src"), S("dst")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  const std::string shown = ByteRow(LinesOf(r.m_Stdout));
  EXPECT_EQ(shown.substr(0, 29), "    Byte:  3.00 MiB  3.00 MiB") << r.m_Stdout;
  EXPECT_EQ(shown.find(" m "), std::string::npos) << shown;
  const std::string logged = ByteRow(ReadLogFile(P("run.log")).m_Lines);
  EXPECT_EQ(logged.substr(0, 29), "    Byte:       3 m       3 m") << logged;
}

#endif

}  // namespace
}  // namespace tnv::test
