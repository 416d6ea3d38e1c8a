#include "tools/tnv/operand_walk.h"

#include <cstdio>

#include "engine/walk/enumerate.h"
#include "platform/directory_walk.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "tools/tnv/error_text.h"

namespace tnv::tool {

bool WalkOperands(const char* command, const std::vector<std::string>& operands, FileInfoContainer& container,
                  CopyStatistics& statistics, FailureList& failures, ErrorCode& walked) {
  std::vector<AnchorPath> anchors;
  for (const std::string& operand : operands) {
    std::u16string absolute;
    if (const ErrorCode formed = platform::AbsolutePath(Utf8ToUtf16(operand), absolute); formed != kErrSuccess) {
      std::fprintf(stderr, "%s: %s: cannot form the full path: %s\n", command, operand.c_str(), ErrorText(formed).c_str());
      return false;
    }
    // Nothing is copied anywhere; each anchor names its own tree as its
    // destination, so that the job stays one the helper reads.
    anchors.push_back(AnchorPath{absolute, absolute, 0, 0, 0});
  }

  // The walk runs where the helper runs it: on a thread with the walk's full
  // stack.
  platform::WorkerThread walker;
  const ErrorCode started =
      walker.Start([&] { walked = Enumerate(container, anchors, statistics, failures, nullptr); });
  if (started != kErrSuccess) {
    std::fprintf(stderr, "%s: cannot start the walk thread: %s\n", command, ErrorText(started).c_str());
    return false;
  }
  walker.Join();  // the container is the caller's again
  return true;
}

}  // namespace tnv::tool
