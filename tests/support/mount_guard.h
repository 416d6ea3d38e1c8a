// Mounts for the tests: a small tmpfs inside a test's own temporary folder,
// and a guard that unmounts everything below that folder when it goes out of
// scope, so that the folder's removal never reaches into a mounted volume,
// also when a test fails half-way. On Windows there is no tmpfs: MountTmpfs
// says so and the guard has nothing to undo (support/win32/mount_guard.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tnv::test {

// Mount points below (or at) `root`, deepest first, decoded from the kernel's
// mount table.
std::vector<std::string> MountPointsBelow(const std::filesystem::path& root);

// Unmounts everything below `root` when destroyed. Declare it after the
// temporary folder it guards, so that it runs first.
class MountCleanup {
 public:
  explicit MountCleanup(std::filesystem::path root) : m_Root(std::move(root)) {}
  MountCleanup(const MountCleanup&) = delete;
  MountCleanup& operator=(const MountCleanup&) = delete;
  ~MountCleanup();

 private:
  std::filesystem::path m_Root;
};

// Mounts a small tmpfs at `dir` (created when missing). False with the reason
// when this process may not mount.
bool MountTmpfs(const std::filesystem::path& dir, std::string& why);

}  // namespace tnv::test
