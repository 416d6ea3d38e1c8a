// The Windows side of mount_guard.h: Windows has no tmpfs to mount, so the
// tests that need a second volume skip, and the guard has nothing to undo.
#include "tests/support/mount_guard.h"

namespace tnv::test {

std::vector<std::string> MountPointsBelow(const std::filesystem::path& /*root*/) { return {}; }

MountCleanup::~MountCleanup() = default;

bool MountTmpfs(const std::filesystem::path& /*dir*/, std::string& why) {
  why = "Windows has no tmpfs to mount as a second volume";
  return false;
}

}  // namespace tnv::test
