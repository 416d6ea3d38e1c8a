/*
 * Exercises the one-slot handover between a working thread and the display that polls it.
 * ReportItem puts an item and its target into the channel, PumpTexts::Fetch takes them out and
 * frees the slot, and a report made in between is turned away. CopyProgress adds the file in
 * progress to the channel's counters, on top of bases taken beforehand. Once the channel is
 * cancelled, both calls answer with a stop. The last test runs a real thread against a polling
 * loop.
 */
#include "report/progress_channel.h"

#include <gtest/gtest.h>

#include <string>

namespace tnv {
namespace {

TEST(ReportItemTest, SecondItemInOnePumpIntervalFindsTheSlotBusy) {
  ProgressChannel channel;
  PumpTexts pump;
  EXPECT_EQ(ReportItem(&channel, u"/src/a", u"/dst/a"), kErrSuccess);
  // The second item is dropped, neither waited for nor written over the first: the fetch below
  // still gives "/src/a".
  EXPECT_EQ(ReportItem(&channel, u"/src/b", u"/dst/b"), kErrItemSlotBusy);

  ASSERT_TRUE(pump.Fetch(channel));
  EXPECT_EQ(pump.Item(), u"/src/a");
  EXPECT_EQ(pump.Target(), u"/dst/a");
  EXPECT_EQ(channel.m_CurrentItem[0], 0);
  EXPECT_EQ(channel.m_CurrentTarget[0], 0);

  // Once fetched, the slot takes the next item.
  EXPECT_EQ(ReportItem(&channel, u"/src/c"), kErrSuccess);
}

TEST(ReportItemTest, ReportAfterCancelIsRefusedAndStoresNothing) {
  ProgressChannel channel;
  channel.Cancel();
  // The slot was free, so the refusal comes from the cancel alone, and it comes before anything is
  // stored.
  EXPECT_EQ(ReportItem(&channel, u"/src/a", u"/dst/a"), kErrRequestAborted);
  EXPECT_EQ(channel.m_CurrentItem[0], 0);
  EXPECT_EQ(channel.m_CurrentTarget[0], 0);
}

TEST(ReportItemTest, WithoutChannelNothingHappens) { EXPECT_EQ(ReportItem(nullptr, u"/x"), kErrSuccess); }

TEST(ReportItemTest, OverlongItemIsCutToTheSlot) {
  ProgressChannel channel;
  const std::u16string longPath(kPathBufferChars + 100, u'x');
  ASSERT_EQ(ReportItem(&channel, longPath), kErrSuccess);
  PumpTexts pump;
  pump.Fetch(channel);
  // One less than the buffer holds, which leaves room for the closing zero. Cutting is not an
  // error: the report above succeeded.
  EXPECT_EQ(pump.Item().size(), kPathBufferChars - 1);
}

// A damaged job can name an item with nothing: the report stores an empty
// name (no copy from a view without data) and the slot stays free.
TEST(ReportItemTest, EmptyNamesLeaveTheSlotsFree) {
  ProgressChannel channel;
  EXPECT_EQ(ReportItem(&channel, std::u16string_view{}, std::u16string_view{}), kErrSuccess);
  EXPECT_EQ(channel.m_CurrentItem[0], 0);
  EXPECT_EQ(channel.m_CurrentTarget[0], 0);
  // Would answer kErrItemSlotBusy if the empty report had taken the slot.
  EXPECT_EQ(ReportItem(&channel, u"/src/a", std::u16string_view{}), kErrSuccess);
  PumpTexts pump;
  ASSERT_TRUE(pump.Fetch(channel));
  EXPECT_EQ(pump.Item(), u"/src/a");
  EXPECT_TRUE(pump.Target().empty());
}

TEST(PumpTextsTest, KeepsLastTextsWhenNothingNewAndShowsEmptyTargetForItemWithoutOne) {
  ProgressChannel channel;
  PumpTexts pump;
  EXPECT_FALSE(pump.Fetch(channel));
  EXPECT_TRUE(pump.Item().empty());

  (void)ReportItem(&channel, u"/src/a");  // only the texts the pump fetches matter here
  pump.Fetch(channel);
  EXPECT_EQ(pump.Item(), u"/src/a");
  EXPECT_TRUE(pump.Target().empty());

  // False means that nothing new was there; the texts stay, so a display can go on showing the
  // last item.
  EXPECT_FALSE(pump.Fetch(channel));
  EXPECT_EQ(pump.Item(), u"/src/a");
}

TEST(CopyProgressTest, CountsTheFileOnTopOfTheBases) {
  ProgressChannel channel;
  channel.m_PointsDone = 100;
  channel.m_BytesDone = 100;
  channel.m_ItemsDone = 7;
  // Must follow the three assignments, since it takes the counters as they stand. The call below
  // then gives 100 + 4096 = 4196 for points and bytes, while the item count stays at 7.
  channel.TakeBases();
  EXPECT_EQ(CopyProgress(10000, 4096, 10000, 4096, 0, 0, 0, 0, &channel), kProgressContinue);
  EXPECT_EQ(channel.m_PointsDone.load(), 4196u);
  EXPECT_EQ(channel.m_BytesDone.load(), 4196u);
  EXPECT_EQ(channel.m_ItemsDone.load(), 7u);
}

TEST(CopyProgressTest, AnswersCancelOnceCancelledAndNothingWithoutChannel) {
  ProgressChannel channel;
  channel.Cancel();
  EXPECT_EQ(CopyProgress(10, 5, 10, 5, 0, 0, 0, 0, &channel), kProgressCancel);
  EXPECT_EQ(CopyProgress(10, 5, 10, 5, 0, 0, 0, 0, nullptr), kProgressContinue);
}

TEST(ProgressChannelTest, JoinsItsWorkerBeforeItGoes) {
  // Declared outside the inner scope so that it outlives the channel and the thread that adds to
  // it.
  std::atomic<int> reports{0};
  {
    ProgressChannel channel;
    channel.m_Thread = std::make_unique<platform::WorkerThread>();
    ASSERT_EQ(channel.m_Thread->Start([&] {
      for (int i = 0; i < 1000; ++i) {
        if (ReportItem(&channel, u"/x") == kErrSuccess) ++reports;
        // Counts each round, whether or not the report found the slot free, so the total is
        // exactly 1000 however the two threads interleave.
        channel.m_ItemsDone.fetch_add(1);
      }
    }),
              kErrSuccess);
    PumpTexts pump;
    while (!channel.m_Thread->WaitFor(std::chrono::milliseconds(1))) pump.Fetch(channel);
    EXPECT_EQ(channel.m_ItemsDone.load(), 1000u);
  }
  // How many reports get through depends on timing, but the first one finds an empty slot.
  EXPECT_GE(reports.load(), 1);
}

}  // namespace
}  // namespace tnv
