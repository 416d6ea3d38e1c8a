// What the tests of the tree operations share besides the tree oracle
// (tests/support/tree_oracle.h) and the log reader (tests/support/log_file.h):
// sorted lines, the counters of a run, its failure records as text, and
// anchors in the form a job gives them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "tests/support/file_facts.h"
#include "tests/support/log_file.h"
#include "tests/support/test_support.h"
#include "tests/support/tree_oracle.h"

namespace tnv::test {

inline std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Every counter of `statistics` is as `expected` says, the others 0.
inline void ExpectCounters(const CopyStatistics& statistics, const std::map<Counter, std::uint64_t>& expected) {
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    const Counter counter = static_cast<Counter>(i);
    const auto found = expected.find(counter);
    EXPECT_EQ(statistics.Get(counter), found == expected.end() ? 0u : found->second) << "counter " << i;
  }
}

// The failure records, one a line, for a test's message.
inline std::string DescribeFailures(const FailureList& failures) {
  std::string text;
  for (const PathNameStatus& f : failures)
    text += std::to_string(f.m_Kind) + " " + std::to_string(f.m_Error) + " " + U8(f.m_Path) + "\n";
  return text;
}

inline AnchorPath TestAnchor(const std::filesystem::path& source, const std::filesystem::path& destination) {
  return AnchorPath{LongForm(source), LongForm(destination), 0, 0, 0};
}

}  // namespace tnv::test
