// The two tree steps the clone benchmark times, as a program the benchmark
// script runs beside `cp -al` and under `strace -c -f`:
//
//   clone_tree_tool clone SRC DST
//       walks SRC, prepares a clone to DST, makes the directories (the tree
//       copy's directory step), links every file (CloneFiles) and gives the
//       directories their times back (RestoreTimes), as SmartClone does for
//       a tree without links. Prints the time of each step to stderr.
//   clone_tree_tool restore DST COUNT [HIDDEN_EVERY]
//       gives the COUNT directories DST/d0 .. DST/d<COUNT-1> (which must
//       exist) the times of entries made without touching the disk, so that
//       a syscall count shows RestoreTimes alone; every HIDDEN_EVERY-th entry
//       carries the hidden attribute, which Linux keeps in user.DOSATTRIB.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/copy/restore_times.h"
#include "engine/copy/tree_copy.h"
#include "engine/links/clone_files.h"
#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "platform/worker_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int Clone(const std::string& source, const std::string& destination) {
  tnv::FileInfoContainer c;
  tnv::CopyStatistics statistics;
  tnv::FailureList failures;
  tnv::ErrorCode result = 0;
  const std::vector<tnv::AnchorPath> anchors{{tnv::U16(source), tnv::U16(destination), 0, 0, 0}};
  auto start = Clock::now();
  tnv::platform::WorkerThread walk;
  if (walk.Start([&] { result = tnv::Enumerate(c, anchors, statistics, failures, nullptr); }) != 0) return 2;
  walk.Join();
  if (result != 0) return 3;
  (void)tnv::Prepare(c, tnv::kOpSmartClone, statistics);
  const double walked = Seconds(start);

  start = Clock::now();
  auto dirs = c.m_Entries.begin() + static_cast<std::ptrdiff_t>(c.m_DirStart);
  const tnv::OperationContext op = tnv::ContextOf(c, statistics, failures);
  (void)tnv::CopyDirectories(c, op, c.m_Roots.begin(), c.m_Roots.end(), tnv::kOpSmartCopy);
  (void)tnv::CopyDirectories(c, op, dirs, c.m_Entries.end(), tnv::kOpSmartCopy);
  const double made = Seconds(start);

  start = Clock::now();
  (void)tnv::CloneFiles(c, op, c.m_Entries.begin() + static_cast<std::ptrdiff_t>(c.m_LinkStart), dirs);
  const double linked = Seconds(start);

  start = Clock::now();
  (void)tnv::RestoreTimes(c, dirs, c.m_Entries.end(), nullptr, tnv::kOpSmartCopy);
  (void)tnv::RestoreTimes(c, c.m_Roots.begin(), c.m_Roots.end(), nullptr, tnv::kOpSmartCopy);
  const double restored = Seconds(start);
  std::fprintf(stderr, "walk %.3f s, directories %.3f s, CloneFiles %.3f s, RestoreTimes %.3f s, failures %zu\n",
               walked, made, linked, restored, failures.size());
  return failures.empty() ? 0 : 1;
}

int Restore(const std::string& destination, long count, long hiddenEvery) {
  tnv::FileInfoContainer c;
  const std::string source = "/nonexistent-source";
  c.m_Anchors.Append({tnv::U16(source), tnv::U16(destination), 0, 0, 0});
  for (long i = 0; i < count; ++i) {
    tnv::FileInfo* e = c.NewEntry(tnv::U16(source + "/d" + std::to_string(i)));
    e->m_RootLength = static_cast<std::uint32_t>(source.size());
    e->m_AnchorIndex = 0;
    e->m_Attributes = tnv::kAttrDirectory | (hiddenEvery > 0 && i % hiddenEvery == 0 ? tnv::kAttrHidden : 0);
    e->m_LastWriteTime = 130000000000000000ULL + static_cast<std::uint64_t>(i) * 10000000ULL;
    e->m_LastAccessTime = e->m_LastWriteTime;
    c.AddEntry(e);
  }
  std::fprintf(stderr, "restoring %ld\n", count);
  const auto start = Clock::now();
  const tnv::ErrorCode result = tnv::RestoreTimes(c, c.m_Entries.begin(), c.m_Entries.end(), nullptr,
                                                  tnv::kOpSmartCopy);
  std::fprintf(stderr, "RestoreTimes %.3f s\n", Seconds(start));
  return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "clone") return Clone(args[1], args[2]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "restore") {
    return Restore(args[1], std::strtol(args[2].c_str(), nullptr, 10),
                   args.size() == 4 ? std::strtol(args[3].c_str(), nullptr, 10) : 0);
  }
  std::fprintf(stderr, "usage: clone_tree_tool clone SRC DST | restore DST COUNT [HIDDEN_EVERY]\n");
  return 2;
}
