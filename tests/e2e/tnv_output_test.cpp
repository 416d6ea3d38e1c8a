// What tnv writes on its standard streams when the work removes whole trees
// (the source of a move to another file system, the backups beyond --keep):
// --json is one JSON object and nothing else, as python3's parser reads it,
// and --quiet is silence.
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

#endif

}  // namespace
}  // namespace tnv::test
