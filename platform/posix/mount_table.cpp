#include "platform/posix/mount_table.h"

#include <fstream>
#include <sstream>

namespace tnv::platform {
namespace {

std::string Unescape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

}  // namespace

bool ParseMountLine(const std::string& line, MountEntry& out) {
  std::istringstream fields(line);
  std::string id;
  std::string parent;
  std::string device;
  std::string root;
  std::string mountPoint;
  if (!(fields >> id >> parent >> device >> root >> mountPoint)) return false;
  const std::size_t colon = device.find(':');
  if (colon == std::string::npos) return false;
  try {
    out.m_MountId = std::stoull(id);
    out.m_Major = static_cast<unsigned>(std::stoul(device.substr(0, colon)));
    out.m_Minor = static_cast<unsigned>(std::stoul(device.substr(colon + 1)));
  } catch (const std::exception&) {
    return false;
  }
  out.m_Root = Unescape(root);
  out.m_MountPoint = Unescape(mountPoint);
  return true;
}

bool ReadMountTable(std::vector<MountEntry>& out) {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return false;
  out.clear();
  std::string line;
  while (std::getline(in, line)) {
    MountEntry entry;
    if (ParseMountLine(line, entry)) out.push_back(std::move(entry));
  }
  return true;
}

}  // namespace tnv::platform
