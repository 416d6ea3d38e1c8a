// Copies one tree as the smart copy's worker does it with a single worker:
// the walk, Prepare, CopyDirectories over the roots and the directories, and
// CopyGroups over the files. The benchmark script times it against cp -a and
// rsync -aH. Exit code 0 when the copy ran without a failure record.
//
// Usage: tree_copy_run SOURCE DESTINATION
#include <cstdio>
#include <string>

#include "engine/copy/tree_copy.h"
#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  using namespace tnv;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tree_copy_run SOURCE DESTINATION\n");
    return 2;
  }
  FileInfoContainer c;
  CopyStatistics statistics;
  FailureList failures;
  ProgressChannel channel;
  const std::vector<AnchorPath> anchors{{U16(argv[1]), U16(argv[2]), 0, 0, 0}};
  if (const ErrorCode e = Enumerate(c, anchors, statistics, failures, &channel); e != kErrSuccess) {
    std::fprintf(stderr, "walk failed: %u\n", e);
    return 1;
  }
  ProgressCounters estimate;
  (void)Prepare(c, kOpSmartCopy, statistics, &estimate);  // 1 with a triple
  auto& e = c.m_Entries;
  const auto dirs = e.begin() + static_cast<std::ptrdiff_t>(c.m_DirStart);
  const auto files = e.begin() + static_cast<std::ptrdiff_t>(c.m_LinkStart);
  const OperationContext op = ContextOf(c, statistics, failures, &channel);
  ErrorCode result = CopyDirectories(c, op, c.m_Roots.begin(), c.m_Roots.end(), kOpSmartCopy);
  if (result == kErrSuccess) result = CopyDirectories(c, op, dirs, e.end(), kOpSmartCopy);
  if (result == kErrSuccess) result = CopyGroups(c, op, files, dirs, kOpSmartCopy);
  for (const PathNameStatus& f : failures)
    std::fprintf(stderr, "failure kind %u error %u: %s\n", f.m_Kind, f.m_Error, U8(f.m_Path).c_str());
  std::fprintf(stderr, "copied %llu, linked %llu, folders %llu\n",
               static_cast<unsigned long long>(statistics.Get(Counter::FilesCopied)),
               static_cast<unsigned long long>(statistics.Get(Counter::FilesLinked)),
               static_cast<unsigned long long>(statistics.Get(Counter::FoldersCreated)));
  return result == kErrSuccess && failures.empty() ? 0 : 1;
}
