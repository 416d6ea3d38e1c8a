// The Linux side of mount_guard.h: the mount table of /proc/self/mountinfo,
// mount(2) and umount2(2).
#include "tests/support/mount_guard.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tnv::test {

std::vector<std::string> MountPointsBelow(const std::filesystem::path& root) {
  const std::string prefix = root.string();
  std::vector<std::string> found;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string skip;
    std::string mountPoint;
    // The mount point is the fifth field of a mountinfo line; the four before it are read only to
    // get past them.
    fields >> skip >> skip >> skip >> skip >> mountPoint;
    std::string decoded;
    for (std::size_t i = 0; i < mountPoint.size(); ++i) {
      // The kernel writes blanks and backslashes in a path as three octal digits, so "/a\040b"
      // decodes to "/a b". Without this, the path would neither match the root nor be usable for
      // unmounting.
      if (mountPoint[i] == '\\' && i + 3 < mountPoint.size()) {
        decoded.push_back(static_cast<char>(std::stoi(mountPoint.substr(i + 1, 3), nullptr, 8)));
        i += 3;
      } else {
        decoded.push_back(mountPoint[i]);
      }
    }
    // The added slash keeps a neighbour out: root "/tmp/x" must not match "/tmp/x1".
    if (decoded == prefix || decoded.starts_with(prefix + "/")) found.push_back(decoded);
  }
  // A mount inside another has the longer path, so sorting by length puts it before its parent.
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return found;
}

MountCleanup::~MountCleanup() {
  // Stacked mounts come off one at a time; a bounded number of rounds.
  for (int round = 0; round < 16; ++round) {
    // The table is read afresh each round, since taking off the top mount of a stack uncovers the
    // one beneath. A failed unmount is simply tried again in the next round.
    const std::vector<std::string> mounts = MountPointsBelow(m_Root);
    if (mounts.empty()) return;
    for (const std::string& mountPoint : mounts) ::umount2(mountPoint.c_str(), MNT_DETACH);
  }
}

bool MountTmpfs(const std::filesystem::path& dir, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (::mount("tnvtest", dir.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) {
    why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "); needs CAP_SYS_ADMIN";
    return false;
  }
  return true;
}

}  // namespace tnv::test
