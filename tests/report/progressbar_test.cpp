// Progressbar over a dialog that records every call: the start sequence, the
// pumps' calls and their cancel answer, the texts kept between pumps, and the
// window placement of the driver's rectangle line.
#include "report/progressbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"

namespace tnv {
namespace {

class RecordingDialog final : public platform::ProgressDialog {
 public:
  // The list belongs to the fixture, not to the dialog, so calls can still be read after the
  // Progressbar has destroyed its dialog.
  explicit RecordingDialog(std::vector<std::string>& calls) : m_Calls(calls) {}

  void StartProgressDialog(std::uint32_t flags) override { Log("Start " + std::to_string(flags)); }
  void StopProgressDialog() override { Log("Stop"); }
  void SetMode(std::uint32_t mode) override { Log("SetMode " + std::to_string(mode)); }
  void SetOperation(std::uint32_t action) override { Log("SetOperation " + std::to_string(action)); }
  void UpdateProgress(std::uint64_t p, std::uint64_t pt, std::uint64_t b, std::uint64_t bt, std::uint64_t i,
                      std::uint64_t it) override {
    Log("UpdateProgress " + std::to_string(p) + "/" + std::to_string(pt) + " " + std::to_string(b) + "/" +
        std::to_string(bt) + " " + std::to_string(i) + "/" + std::to_string(it));
  }
  void UpdateLocations(std::u16string_view item, std::u16string_view target) override {
    Log("UpdateLocations '" + U8(item) + "' '" + U8(target) + "'");
  }
  void ShowWindow() override { Log("ShowWindow"); }
  bool MoveWindow(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
    Log("MoveWindow " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "," +
        std::to_string(h));
    return true;
  }
  std::uint32_t GetOperationStatus() override {
    Log("GetOperationStatus");
    // Read through a pointer at each call, so a test can change the answer after the dialog has
    // been handed over. m_Status must be set before the first call, as it starts out null.
    return *m_Status;
  }

  std::uint32_t* m_Status = nullptr;

 private:
  void Log(std::string call) { m_Calls.push_back(std::move(call)); }
  std::vector<std::string>& m_Calls;
};

class ProgressbarTest : public ::testing::Test {
 protected:
  // The status pointer is set before the move, because afterwards only the Progressbar can reach
  // the dialog.
  ProgressbarTest() {
    auto dialog = std::make_unique<RecordingDialog>(m_Calls);
    dialog->m_Status = &m_Status;
    m_Bar = std::make_unique<Progressbar>(std::move(dialog));
  }
  // Hands out the calls since the last take and leaves the list empty, so each expectation covers
  // only the steps just before it.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(m_Calls);
    return calls;
  }

  std::vector<std::string> m_Calls;
  std::uint32_t m_Status = platform::kProgressStatusRunning;
  // Stands after m_Calls and m_Status so that it is destroyed before them: a dialog stopped at
  // that point still writes to the list.
  std::unique_ptr<Progressbar> m_Bar;
  ProgressChannel m_Channel;
};

using Calls = std::vector<std::string>;

TEST_F(ProgressbarTest, StartsModalWithAutoTimeInDefaultModeAsACopyAndStopsOnce) {
  // These calls come from the constructor, which is why the other tests discard them first.
  EXPECT_EQ(TakeCalls(), (Calls{"Start 3", "SetMode 0", "SetOperation 2"}));
  m_Bar->End();
  // Destroying the bar after End must not stop the dialog a second time.
  m_Bar.reset();
  EXPECT_EQ(TakeCalls(), (Calls{"Stop"}));
}

TEST_F(ProgressbarTest, PumpWalkShowsTheItemInPreflightModeAndFetchesIt) {
  TakeCalls();
  ASSERT_EQ(ReportItem(&m_Channel, u"/src/dir/a.txt", u"/dst/dir/a.txt"), 0u);
  EXPECT_FALSE(m_Bar->PumpWalk(m_Channel));
  // The cancel status is asked for last, after the window has been brought up to date.
  EXPECT_EQ(TakeCalls(), (Calls{"SetMode 2", "UpdateLocations '/src/dir/a.txt' '/dst/dir/a.txt'", "ShowWindow",
                                "GetOperationStatus"}));
  // The slot is free again for the worker's next item.
  EXPECT_EQ(ReportItem(&m_Channel, u"/src/b", std::nullopt), 0u);
}

TEST_F(ProgressbarTest, PumpRunShowsTheCountersAgainstTheTotalsAndTheLastItemAgain) {
  // The totals are the right-hand numbers of UpdateProgress: 200 of 1000 points, 180 of 900 bytes
  // and 2 of 10 items in the second pump.
  m_Bar->m_Totals.Store(1000, 900, 10);
  ASSERT_EQ(ReportItem(&m_Channel, u"/src/a", std::nullopt), 0u);
  EXPECT_FALSE(m_Bar->PumpRun(m_Channel, WorkDone{100, 90, 1}));
  TakeCalls();
  // No new item: the pump shows the last one again.
  EXPECT_FALSE(m_Bar->PumpRun(m_Channel, WorkDone{200, 180, 2}));
  EXPECT_EQ(TakeCalls(), (Calls{"UpdateProgress 200/1000 180/900 2/10", "UpdateLocations '/src/a' ''", "ShowWindow",
                                "GetOperationStatus"}));
}

TEST_F(ProgressbarTest, BothPumpsAnswerTrueOnceTheDialogReportsCancel) {
  // Set after the bar was built: each pump asks the dialog anew.
  m_Status = platform::kProgressStatusCancelled;
  EXPECT_TRUE(m_Bar->PumpWalk(m_Channel));
  EXPECT_TRUE(m_Bar->PumpRun(m_Channel, WorkDone{}));
}

TEST_F(ProgressbarTest, PlaceWindowMovesOnceToTheRectangleOfTheDriverLine) {
  TakeCalls();
  // The rectangle holds corners, the dialog wants a size: left and top are 0x64 = 100, the width
  // is 0x1f4 - 0x64 = 500 - 100 = 400 and the height 0x190 - 0x64 = 400 - 100 = 300.
  WindowRect rect{0x64, 0x64, 0x1f4, 0x190};
  EXPECT_TRUE(m_Bar->PlaceWindow(rect));
  EXPECT_EQ(TakeCalls(), (Calls{"MoveWindow 100,100,400,300", "ShowWindow"}));
  // The same rectangle is placed once only, so a later call does not pull back a window that the
  // user has moved.
  EXPECT_FALSE(m_Bar->PlaceWindow(rect));
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ProgressbarTest, PlaceWindowWithBottomZeroShowsWithoutMovingAndThenNothing) {
  TakeCalls();
  WindowRect rect{10, 10, 20, 0};
  // Showing without moving also answers true and uses up the placement, as the second call shows.
  EXPECT_TRUE(m_Bar->PlaceWindow(rect));
  EXPECT_EQ(TakeCalls(), (Calls{"ShowWindow"}));
  EXPECT_FALSE(m_Bar->PlaceWindow(rect));
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ProgressbarTest, PlaceWindowWithoutAPlaceLeavesTheWindowWhereItIs) {
  TakeCalls();
  // The bottom is zero here too, yet the window is not even shown, so the bottom alone does not
  // decide.
  WindowRect rect{-1, 0, 0, 0};
  EXPECT_FALSE(m_Bar->PlaceWindow(rect));
  EXPECT_TRUE(TakeCalls().empty());
}

TEST(ProgressbarWithoutDialog, RunsSilentlyAndNeverCancelsButStillEmptiesTheSlot) {
  Progressbar bar(nullptr);
  ProgressChannel channel;
  ASSERT_EQ(ReportItem(&channel, u"/a", std::nullopt), 0u);
  EXPECT_FALSE(bar.PumpWalk(channel));
  // Succeeds only because the pump before it emptied the slot; without that the worker would get
  // kErrItemSlotBusy for each later item.
  EXPECT_EQ(ReportItem(&channel, u"/b", std::nullopt), 0u);
  EXPECT_FALSE(bar.PumpRun(channel, WorkDone{1, 1, 1}));
  WindowRect rect{1, 1, 2, 2};
  EXPECT_TRUE(bar.PlaceWindow(rect));
  EXPECT_EQ(bar.GetOperationStatus(), platform::kProgressStatusRunning);
}

}  // namespace
}  // namespace tnv
