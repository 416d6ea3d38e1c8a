/*
 * Runs callables on real worker threads to check the size and direction of their stack, the timed
 * wait, the refusal of a second start and the case of a thread never started. Lambdas hand results
 * back through captured references, which the test thread reads only after Join or after the
 * worker's scope has ended.
 */
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tnv::platform {
namespace {

TEST(WorkerThreadTest, RunsWithTheReservedStack) {
  StackExtent extent;
  ErrorCode rc = kErrGenFailure;
  WorkerThread thread;
  ASSERT_EQ(thread.Start([&] { rc = CurrentThreadStack(extent); }), kErrSuccess);
  thread.Join();
  ASSERT_EQ(rc, kErrSuccess);
  EXPECT_GE(extent.m_Size, kWorkerStackSize);
}

TEST(WorkerThreadTest, StackUseGrowsWithDepthAndStaysBelowTheBase) {
  std::uintptr_t outer = 0;
  std::uintptr_t inner = 0;
  StackExtent extent;
  WorkerThread thread;
  ASSERT_EQ(thread.Start([&] {
    EXPECT_EQ(CurrentThreadStack(extent), 0u);
    outer = TNV_CURRENT_STACK_POINTER();
    // The volatile pad takes room in this frame and noinline gives the nested lambda a frame of
    // its own, so inner must lie strictly below outer.
    volatile char pad[4096];
    pad[0] = 1;
    [&]() __attribute__((noinline)) { inner = TNV_CURRENT_STACK_POINTER(); }();
    (void)pad[0];
  }),
            kErrSuccess);
  thread.Join();
  EXPECT_LT(outer, extent.m_Base);
  EXPECT_LT(inner, outer);
}

TEST(WorkerThreadTest, WaitForReportsTheEndAndTheDestructorJoins) {
  std::atomic<bool> release{false};
  std::atomic<bool> ran{false};
  {
    WorkerThread thread;
    ASSERT_EQ(thread.Start([&] {
      while (!release.load()) {
      }
      ran = true;
    }),
              kErrSuccess);
    EXPECT_FALSE(thread.WaitFor(std::chrono::milliseconds(5)));
    // The worker still spins on release here, so the second Start has to be refused.
    EXPECT_EQ(thread.Start([] {}), kErrBusy);
    release = true;
    EXPECT_TRUE(thread.WaitFor(std::chrono::seconds(10)));
  }
  EXPECT_TRUE(ran.load());
}

TEST(WorkerThreadTest, NotStartedThreadNeedsNoJoin) {
  WorkerThread thread;
  EXPECT_FALSE(thread.Started());
  EXPECT_TRUE(thread.WaitFor(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace tnv::platform
