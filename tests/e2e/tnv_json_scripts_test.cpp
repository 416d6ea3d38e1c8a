// What a script reads from `tnv ... --json` is JSON that a real parser
// (python3's) accepts, for every command that takes --json, in a plain run,
// in a run with a failure and in a run stopped by Ctrl-C at a pause point;
// and the exit status, the "failures" number, the failure lines on standard
// error and the table's Failed column all tell the same story.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_pause.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/e2e/without_read_rights.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

enum class Way { Plain, WithFailure, Interrupted };

struct ScriptCase {
  std::string m_Name;
  std::vector<std::string> m_Command;  // the command and its options before the operands
  bool m_JsonLines;                    // one object per line (scan, dupes) rather than one report object
  bool m_SecondBackup;                 // a finished backup lies in the vault first
  const char* m_PausePoint;            // where the interrupted run is held; null: it has none
  Way m_Way;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.m_Name; }

// python3 parses the output and prints what the checks need, one number per
// line: the parse result (1 parsed), "failures" (for a JSON-lines output the
// failure records and the summary's unreadable files), "cancelled" (0/1, or
// -1 where there is none), and the Failed columns summed.
const char kSummary[] =
    "import json, sys\n"
    "text = sys.stdin.read()\n"
    "lines = sys.argv[1] == 'lines'\n"
    "try:\n"
    "    values = [json.loads(l) for l in text.splitlines() if l.strip()] if lines else [json.loads(text)]\n"
    "except ValueError as e:\n"
    "    print(0); print(e); sys.exit(0)\n"
    "if not values or not all(isinstance(v, dict) for v in values):\n"
    "    print(0); print('not objects'); sys.exit(0)\n"
    "if lines:\n"
    "    failures = sum(1 for v in values if 'failure' in v)\n"
    "    failures += sum(v['summary']['unreadable'] for v in values if 'summary' in v)\n"
    "    print(1); print(failures); print(-1); print(0)\n"
    "else:\n"
    "    v = values[0]\n"
    "    failed = sum(max(v[r].get(c, 0), 0) for r in ('folders', 'files', 'symlinks', 'junctions',\n"
    "                 'mountPoints', 'otherReparsePoints') for c in ('failed', 'linkFailed', 'removeFailed'))\n"
    "    print(1); print(v['failures']); print(1 if v['cancelled'] else 0); print(failed)\n";

struct JsonSummary {
  bool m_Parsed = false;
  std::string m_Why;
  long m_Failures = -1;
  long m_Cancelled = -1;
  long m_FailedColumns = -1;
};

JsonSummary Summarise(const std::string& output, bool jsonLines) {
  const RunResult r =
      RunProgram({"/usr/bin/env", "python3", "-c", kSummary, jsonLines ? "lines" : "one"}, {}, output);
  JsonSummary s;
  std::istringstream in(r.m_Stdout);
  std::string first;
  std::getline(in, first);
  s.m_Parsed = first == "1";
  if (!s.m_Parsed) {
    std::getline(in, s.m_Why);
    s.m_Why += r.m_Stderr;
    return s;
  }
  in >> s.m_Failures >> s.m_Cancelled >> s.m_FailedColumns;
  return s;
}

std::size_t FailureLines(const std::string& text) {
  std::size_t n = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] == '!') ++n;
  return n;
}

// The Failed column (the last) of the table's item rows, summed.
unsigned long FailedColumnOfTable(const std::string& text) {
  unsigned long sum = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    bool item = false;
    for (const char* label : {"Folder:", "File:", "Junction:", "MountPnt:", "RparsUkn:", "Symlink:"})
      item = item || line.rfind(std::string("  ") + label, 0) == 0 || line.rfind(label, 0) == 0;
    if (!item) continue;
    std::istringstream cells(line.substr(line.find(':') + 1));
    std::string cell, last;
    while (cells >> cell) last = cell;
    if (!last.empty() && last != "-") sum += std::stoul(last);
  }
  return sum;
}

class TnvJsonScriptsTest : public TnvFixture, public testing::WithParamInterface<ScriptCase> {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const ScriptCase& c = GetParam();
    if (c.m_Way == Way::Interrupted && !platform::TestPausePointsBuiltIn())
      GTEST_SKIP() << "this build has no pause points (configured without TNV_TEST_HOOKS)";
    MakeSampleTree(P("src"));
    MakeFile(P("src/dup-1.txt"), "the same words\n");
    MakeFile(P("src/dup-2.txt"), "the same words\n");
    if (c.m_SecondBackup) {
      const RunResult first = Tnv({"backup", "--quiet", S("src"), S("dst")});
      ASSERT_EQ(first.m_ExitCode, 0) << first.m_Stderr;
      fs::remove(P("src/a.txt"));
      MakeFile(P("src/new.txt"), "new since the first backup\n");
    }
    if (c.m_Way == Way::WithFailure) {
      MakeFile(P("src/locked/inside.txt"), "cannot be listed\n");
      fs::permissions(P("src/locked"), fs::perms::none);
      const std::string why = WhyStillReadable(P("src/locked"), P("src/locked/inside.txt"));
      if (!why.empty()) GTEST_SKIP() << why;
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(P("src/locked"), fs::perms::owner_all, ignored);
  }

  std::vector<std::string> Args(bool json) const {
    const ScriptCase& c = GetParam();
    std::vector<std::string> args{TNV_EXE_tnv};
    args.insert(args.end(), c.m_Command.begin(), c.m_Command.end());
    if (json) args.push_back("--json");
    args.push_back(S("src"));
    if (c.m_Command.front() != "scan" && c.m_Command.front() != "dupes") args.push_back(S("dst"));
    return args;
  }

  RunResult Run(bool json) const {
    std::vector<std::string> args = Args(json);
    if (GetParam().m_Way == Way::WithFailure) args = WithoutReadRights(args);
    return RunProgram(args, {{"TARNVELL_REGISTRY_DIR", S("registry")}, {"TMPDIR", S("tmp")}});
  }

  // Runs the command held at the case's pause point and sends SIGINT once it
  // is there, as Ctrl-C does.
  RunResult RunInterrupted(bool json) const {
    const fs::path marker = P("paused");
    fs::remove(marker);
    const std::vector<std::string> argv = Args(json);
    const std::string pause = std::string(GetParam().m_PausePoint) + ":" + marker.string();
    const std::string out = S("run.out"), err = S("run.err"), registry = S("registry"), tmp = S("tmp");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("TNV_TEST_PAUSE", pause.c_str(), 1);
      ::setenv("TARNVELL_REGISTRY_DIR", registry.c_str(), 1);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool paused = fs::exists(marker);
    ::kill(pid, paused ? SIGINT : SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult r;
    r.m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.m_Stdout = ReadBytes(out);
    r.m_Stderr = ReadBytes(err);
    EXPECT_TRUE(paused) << "the run never reached " << GetParam().m_PausePoint << ": " << r.m_Stderr;
    return r;
  }
};

TEST_P(TnvJsonScriptsTest, JsonParsesAndAgreesWithExitStatusAndFailureLines) {
  const ScriptCase& c = GetParam();
  const RunResult r = c.m_Way == Way::Interrupted ? RunInterrupted(true) : Run(true);
  const int expected = c.m_Way == Way::Plain ? 0 : c.m_Way == Way::WithFailure ? 1 : 130;
  EXPECT_EQ(r.m_ExitCode, expected) << r.m_Stderr;
  const JsonSummary s = Summarise(r.m_Stdout, c.m_JsonLines);
  ASSERT_TRUE(s.m_Parsed) << s.m_Why << "\n" << r.m_Stdout;
  if (c.m_JsonLines) {
    EXPECT_EQ(s.m_Failures > 0, c.m_Way == Way::WithFailure) << r.m_Stdout;
    return;
  }
  EXPECT_EQ(s.m_Cancelled, c.m_Way == Way::Interrupted ? 1 : 0) << r.m_Stdout;
  EXPECT_EQ(s.m_Failures, static_cast<long>(FailureLines(r.m_Stderr))) << r.m_Stdout << r.m_Stderr;
  EXPECT_EQ(s.m_Failures > 0, c.m_Way == Way::WithFailure) << r.m_Stdout << r.m_Stderr;
  if (c.m_Way == Way::WithFailure) {
    EXPECT_LE(s.m_FailedColumns, s.m_Failures) << r.m_Stdout;
  }
}

// The table run by a user sees the same failures as the JSON: its Failed
// column holds at most as many as the failure lines (a folder that could not
// be listed is a failure line without an item counted), and the exit status
// is the same.
TEST_P(TnvJsonScriptsTest, TableAgreesWithTheFailureLines) {
  const ScriptCase& c = GetParam();
  if (c.m_JsonLines) GTEST_SKIP() << "no report table";
  const RunResult r = c.m_Way == Way::Interrupted ? RunInterrupted(false) : Run(false);
  const int expected = c.m_Way == Way::Plain ? 0 : c.m_Way == Way::WithFailure ? 1 : 130;
  EXPECT_EQ(r.m_ExitCode, expected) << r.m_Stderr;
  EXPECT_LE(FailedColumnOfTable(r.m_Stdout), FailureLines(r.m_Stderr)) << r.m_Stdout << r.m_Stderr;
  EXPECT_EQ(FailureLines(r.m_Stderr) > 0, c.m_Way == Way::WithFailure) << r.m_Stderr;
  if (c.m_Way == Way::Interrupted) {
    EXPECT_NE(r.m_Stderr.find("cancelled"), std::string::npos) << r.m_Stderr;
  }
}

std::vector<ScriptCase> AllCases() {
  struct Command {
    const char* m_Name;
    std::vector<std::string> m_Args;
    bool m_JsonLines;
    bool m_SecondBackup;
    const char* m_PausePoint;
  };
  const std::vector<Command> commands{
      {"Copy", {"copy", "-T"}, false, false, "copy-files"},
      {"Clone", {"clone", "-T"}, false, false, "run"},
      {"Mirror", {"mirror"}, false, false, "mirror-copy"},
      {"FirstBackup", {"backup", "--keep", "2"}, false, false, "copy-files"},
      {"LaterBackup", {"backup", "--keep", "2"}, false, true, "mirror-copy"},
      {"Move", {"move", "-T"}, false, false, "run"},
      {"Scan", {"scan"}, true, false, nullptr},
      {"Dupes", {"dupes"}, true, false, nullptr},
  };
  std::vector<ScriptCase> cases;
  for (const Command& command : commands) {
    for (const auto& [way, suffix] : {std::pair{Way::Plain, "Plain"}, std::pair{Way::WithFailure, "WithFailure"},
                                      std::pair{Way::Interrupted, "AfterCtrlC"}}) {
      if (way == Way::Interrupted && command.m_PausePoint == nullptr) continue;
      cases.push_back({std::string(command.m_Name) + suffix, command.m_Args, command.m_JsonLines, command.m_SecondBackup,
                       command.m_PausePoint, way});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, TnvJsonScriptsTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<ScriptCase>& c) { return c.param.m_Name; });

#endif

}  // namespace
}  // namespace tnv::test
