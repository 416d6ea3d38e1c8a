// The processors a process may use are its affinity mask, as `nproc` counts
// them, not the processors online: a run confined to two processors starts
// two copy threads by default.
#include <gtest/gtest.h>

#include <sched.h>

#include <string>

#include "platform/address_space.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

// Restores the calling thread's affinity when the test ends.
class AffinityGuard {
 public:
  AffinityGuard() { m_Saved = ::sched_getaffinity(0, sizeof m_Mask, &m_Mask) == 0; }
  ~AffinityGuard() {
    if (m_Saved) (void)::sched_setaffinity(0, sizeof m_Mask, &m_Mask);  // best effort, nothing to report to
  }
  AffinityGuard(const AffinityGuard&) = delete;
  AffinityGuard& operator=(const AffinityGuard&) = delete;
  const cpu_set_t& Mask() const { return m_Mask; }
  bool Saved() const { return m_Saved; }

 private:
  cpu_set_t m_Mask{};
  bool m_Saved = false;
};

TEST(UsableProcessorCount, AgreesWithNproc) {
  const test::RunResult nproc = test::RunProgram({"/usr/bin/env", "nproc"}, {});
  ASSERT_EQ(nproc.m_ExitCode, 0) << nproc.m_Stderr;
  EXPECT_EQ(std::to_string(UsableProcessorCount()) + "\n", nproc.m_Stdout);
  EXPECT_EQ(QueryAddressSpace().m_ProcessorCount, UsableProcessorCount());
}

TEST(UsableProcessorCount, FollowsTheAffinityMask) {
  AffinityGuard guard;
  ASSERT_TRUE(guard.Saved());
  if (CPU_COUNT(&guard.Mask()) < 2) GTEST_SKIP() << "needs two processors to confine the process to fewer";
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &guard.Mask())) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
  EXPECT_EQ(UsableProcessorCount(), 2u);
}

}  // namespace
}  // namespace tnv::platform
