/*
 * Checks that EnablePrivilege answers for Windows privilege names according to the Linux
 * capabilities the process holds, both in its result and in LastError. The test for held
 * capabilities is skipped where they are missing, while the test without them gives them up in a
 * child process, so the other tests keep theirs.
 */
#include "platform/privileges.h"

#include <gtest/gtest.h>

#include "platform/last_error.h"
#include "tests/uachelper/capability_drop.h"

namespace tnv {
namespace {

bool HoldsBackupCapabilities() {
  for (const int cap : {CAP_DAC_READ_SEARCH, CAP_DAC_OVERRIDE, CAP_FOWNER, CAP_CHOWN})
    if (!test::HasEffectiveCapability(cap)) return false;
  return true;
}

TEST(EnablePrivilege, SymbolicLinkPrivilegeIsAlwaysThere) {
  // A stale value, to show that success sets the last error to 0.
  platform::SetLastError(99);
  EXPECT_TRUE(platform::EnablePrivilege(u"SeCreateSymbolicLinkPrivilege"));
  EXPECT_EQ(platform::LastError(), 0u);
}

TEST(EnablePrivilege, UnknownNameFailsWith1313) {
  EXPECT_FALSE(platform::EnablePrivilege(u"SeNoSuchPrivilege"));
  EXPECT_EQ(platform::LastError(), kErrNoSuchPrivilege);
}

TEST(EnablePrivilege, HeldCapabilitiesEnableBackupAndRestore) {
  if (!HoldsBackupCapabilities()) GTEST_SKIP() << "the process does not hold the backup capabilities";
  EXPECT_TRUE(platform::EnablePrivilege(u"SeBackupPrivilege"));
  EXPECT_TRUE(platform::EnablePrivilege(u"sebackupprivilege"));  // names compare without case
  EXPECT_TRUE(platform::EnablePrivilege(u"SeRestorePrivilege"));
  EXPECT_EQ(platform::LastError(), 0u);
}

TEST(EnablePrivilege, WithoutCapabilitiesBackupFailsWith1300) {
  // The block runs in a child process, and its exit code, 10 to 16, tells which step failed.
  EXPECT_EXIT(
      {
        if (!test::DropEffectiveCapabilities()) std::_Exit(10);
        if (platform::EnablePrivilege(u"SeBackupPrivilege")) std::_Exit(11);
        if (platform::LastError() != kErrNotAllAssigned) std::_Exit(12);
        if (platform::EnablePrivilege(u"SeRestorePrivilege")) std::_Exit(13);
        if (platform::EnablePrivilege(u"SeSecurityPrivilege")) std::_Exit(14);
        if (platform::LastError() != kErrNotAllAssigned) std::_Exit(15);
        if (!platform::EnablePrivilege(u"SeCreateSymbolicLinkPrivilege")) std::_Exit(16);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tnv
