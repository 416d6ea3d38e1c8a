// What the walk's tests share: a container filled by Enumerate on a walk
// thread with the full stack, as the helper runs it, and lookups of its
// entries and failure records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "tests/support/test_support.h"
#include "tests/support/job_words.h"

namespace tnv::test {

namespace fs = std::filesystem;

class EnumerateTest : public ::testing::Test {
 protected:
  [[nodiscard]] ErrorCode Walk(const std::vector<fs::path>& sources, std::uint32_t flags = 0x8000,
                 ProgressChannel* channel = nullptr) {
    AddJobFlags(m_C, flags);
    std::vector<AnchorPath> anchors;
    for (const fs::path& source : sources) anchors.push_back({LongForm(source), u"/dst", 0, 0, 0});
    ErrorCode result = kErrGenFailure;
    // As the helper does: on a walk thread with the full stack.
    platform::WorkerThread thread;
    EXPECT_EQ(thread.Start([&] { result = Enumerate(m_C, anchors, m_Stats, m_Failures, channel); }),
              kErrSuccess);
    thread.Join();
    return result;
  }
  // The entry of `path`, as the walk spells it (LongForm).
  const FileInfo* Entry(const fs::path& path) const {
    for (const FileInfo* e : m_C.m_Entries)
      if (e->m_Path.View() == LongForm(path)) return e;
    return nullptr;
  }
  bool HasFailure(std::uint32_t kind, ErrorCode error) const {
    for (const PathNameStatus& f : m_Failures)
      if (f.m_Kind == kind && f.m_Error == error) return true;
    return false;
  }

  test::TempDir m_Temp;
  FileInfoContainer m_C;
  CopyStatistics m_Stats;
  FailureList m_Failures;
};

}  // namespace tnv::test
