// What tnv writes on its standard streams when the work removes whole trees
// (the source of a move to another file system, the backups beyond --keep):
// --json is one JSON object and nothing else, as python3's parser reads it,
// and --quiet is silence. And output piped into a reader that stops early
// ends the output only: tnv finishes as it would have, says nothing about
// the pipe and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// A tree of many folders, so that removing it is many removals.
void MakeFolders(const fs::path& root, int count) {
  for (int i = 0; i < count; ++i) {
    const fs::path folder = root / Numbered("d", i) / "inner";
    fs::create_directories(folder);
    WriteBytes(folder / "file.txt", Numbered("content ", i));
  }
}

// Whether `text` is exactly one JSON object, by python3's own parser (which
// refuses anything after the object).
bool IsOneJsonObject(const std::string& text, std::string& why) {
  const char* program = "import json, sys; v = json.loads(sys.stdin.read()); sys.exit(0 if isinstance(v, dict) else 3)";
  const RunResult parsed = RunProgram({"/usr/bin/env", "python3", "-c", program}, {}, text);
  why = parsed.m_Stderr;
  return parsed.m_ExitCode == 0;
}

enum class Work { MoveToAnotherFileSystem, BackupKeepingOne };
enum class Voice { Quiet, Json };

struct OutputCase {
  const char* m_Name;
  Work m_Work;
  Voice m_Voice;
};

class TnvOutputTest : public TnvFixture, public testing::WithParamInterface<OutputCase> {
 protected:
  // Runs the case's command; the tree it removes is gone afterwards.
  RunResult RunWork(const OutputCase& c) {
    const std::string voice = c.m_Voice == Voice::Quiet ? "--quiet" : "--json";
    if (c.m_Work == Work::MoveToAnotherFileSystem) {
      const RunResult r = Tnv({"move", voice, S("src"), S("other") + "/moved"});
      EXPECT_FALSE(fs::exists(P("src"))) << "the source was not removed";
      EXPECT_TRUE(fs::exists(P("other/moved/d7/inner/file.txt")));
      return r;
    }
    // Two backups already: with --keep 1 the third one is all that stays.
    EXPECT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
    EXPECT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
    const RunResult r = Tnv({"backup", "--keep", "1", voice, S("src"), S("vault")});
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(P("vault"))) left.push_back(entry.path());
    EXPECT_EQ(left.size(), 1u) << "the older backups were not removed";
    return r;
  }

  MountCleanup m_Cleanup{m_Temp.Path()};
};

TEST_P(TnvOutputTest, TheRemovalOfATreeKeepsToTheOutputAskedFor) {
  const OutputCase& c = GetParam();
  MakeFolders(P("src"), 40);
  if (c.m_Work == Work::MoveToAnotherFileSystem) {
    std::string why;
    if (!MountTmpfs(P("other"), why)) GTEST_SKIP() << why;
  }
  const RunResult r = RunWork(c);
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_EQ(r.m_Stderr, "");
  if (c.m_Voice == Voice::Quiet) {
    EXPECT_EQ(r.m_Stdout, "");
  } else {
    std::string why;
    EXPECT_TRUE(IsOneJsonObject(r.m_Stdout, why)) << why << "\n" << r.m_Stdout;
  }
}

const OutputCase kOutputCases[] = {
    {"MoveQuiet", Work::MoveToAnotherFileSystem, Voice::Quiet},
    {"MoveJson", Work::MoveToAnotherFileSystem, Voice::Json},
    {"BackupQuiet", Work::BackupKeepingOne, Voice::Quiet},
    {"BackupJson", Work::BackupKeepingOne, Voice::Json},
};
INSTANTIATE_TEST_SUITE_P(Cases, TnvOutputTest, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& row) { return row.param.m_Name; });

struct PipeCase {
  const char* m_Name;
  std::vector<std::string> m_Args;  // after "tnv"; SRC and DST stand for the trees
};

class TnvPipeTest : public TnvFixture, public testing::WithParamInterface<PipeCase> {};

// A tree of one line per file in a plan or a scan, far more than a pipe
// holds, written into a reader that takes one line and goes: tnv then writes
// into a pipe nobody reads. It ends as it would have (its status kept in a
// file, since the pipeline's is the reader's), says nothing about the pipe,
// and leaves nothing in its temporary folder.
TEST_P(TnvPipeTest, OutputIntoAReaderThatStopsEarlyEndsTheOutputOnly) {
  fs::create_directories(P("src"));
  for (int i = 0; i < 3000; ++i) WriteBytes(P("src") / Numbered("a-file-with-a-name-of-some-length-", i), "x");
  std::vector<std::string> argv{"/bin/sh", "-c", "{ \"$0\" \"$@\"; echo $? > \"$TNV_STATUS\"; } | head -n 1",
                                TNV_EXE_tnv};
  for (const std::string& arg : GetParam().m_Args)
    argv.push_back(arg == "SRC" ? S("src") : arg == "DST" ? S("dst") : arg);
  const RunResult r = RunProgram(argv, {{"TARNVELL_REGISTRY_DIR", S("registry")},
                                        {"TMPDIR", S("tmp")},
                                        {"TNV_STATUS", S("status")}});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_FALSE(r.m_Stdout.empty()) << "the reader got nothing: " << r.m_Stderr;
  EXPECT_EQ(ReadBytes(P("status")), "0\n");
  EXPECT_EQ(r.m_Stderr, "");
  EXPECT_FALSE(fs::exists(P("dst")));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(P("tmp"))) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << left.front();
}

const PipeCase kPipeCases[] = {
    {"MirrorPlan", {"mirror", "--dry-run", "SRC", "DST"}},
    {"BackupPlan", {"backup", "--dry-run", "SRC", "DST"}},
    {"Scan", {"scan", "SRC"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, TnvPipeTest, testing::ValuesIn(kPipeCases),
                         [](const testing::TestParamInfo<PipeCase>& row) { return row.param.m_Name; });

#endif

}  // namespace
}  // namespace tnv::test
