// The statistics record: zero at start, and counts from several threads at once.
#include "report/copy_statistics.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tnv {
namespace {

TEST(CopyStatistics, StartsAtZero) {
  CopyStatistics s;
  // Goes by index, so a counter added later is covered too once kCounterCount includes it.
  for (std::size_t i = 0; i < kCounterCount; ++i) EXPECT_EQ(s.Get(static_cast<Counter>(i)), 0u) << i;
  EXPECT_EQ(s.m_Begin.m_Year, 0);
  EXPECT_EQ(s.m_Split.m_Milliseconds, 0);
  EXPECT_EQ(s.m_End.m_Day, 0);
}

// Pins positions as numbers: a counter inserted or moved ahead of one of these fails here, even
// though code using the names still compiles. The two Dangling slots lie 64 - 55 = 9 counters
// apart.
TEST(CopyStatistics, LinkBlocksFollowTheirFixedOrder) {
  EXPECT_EQ(static_cast<std::size_t>(Counter::BytesTotal), 19u);
  EXPECT_EQ(static_cast<std::size_t>(LinkCounter(LinkBlock::Symlink, LinkSlot::Total)), 28u);
  EXPECT_EQ(static_cast<std::size_t>(LinkCounter(LinkBlock::Junction, LinkSlot::Total)), 38u);
  EXPECT_EQ(static_cast<std::size_t>(LinkCounter(LinkBlock::MountPoint, LinkSlot::Dangling)), 55u);
  EXPECT_EQ(static_cast<std::size_t>(LinkCounter(LinkBlock::Reparse, LinkSlot::Dangling)), 64u);
}

TEST(CopyStatistics, MoveShiftsACountBetweenCounters) {
  CopyStatistics s;
  s.Add(Counter::FoldersTotal, 2);
  // Starting from two shows that one count moves, not the whole value: 2 - 1 = 1 stays behind. The
  // checks also tie this block and slot to the name JunctionsTotal.
  s.Move(Counter::FoldersTotal, LinkCounter(LinkBlock::Junction, LinkSlot::Total));
  EXPECT_EQ(s.Get(Counter::FoldersTotal), 1u);
  EXPECT_EQ(s.Get(Counter::JunctionsTotal), 1u);
}

TEST(CopyStatistics, ThreadsAddWithoutLosingCounts) {
  // A worker and the hashing threads of one operation may count at once.
  CopyStatistics s;
  constexpr int kThreads = 8;
  constexpr int kAdds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&s] {
      for (int i = 0; i < kAdds; ++i) {
        s.Add(Counter::FilesCopied);
        s.Add(Counter::BytesCopied, 3);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 8 * 20000 gives 160000 files and, at 3 bytes each, 480000 bytes. A lost update would leave a
  // smaller sum.
  EXPECT_EQ(s.Get(Counter::FilesCopied), std::uint64_t{kThreads} * kAdds);
  EXPECT_EQ(s.Get(Counter::BytesCopied), std::uint64_t{kThreads} * kAdds * 3);
}

}  // namespace
}  // namespace tnv
