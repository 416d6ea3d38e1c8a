/*
 * Turns the kernel's mountinfo text into entries and answers path questions from them. The file is
 * gathered whole before it is parsed, so a line split between two reads is joined again. A lookup
 * picks an entry by device and path; what remains of the path below its mount point can then be
 * joined to the entry's source and root to name the same file on an NFS server. The functions keep
 * no state between calls.
 */
#include "platform/posix/mount_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tnv::platform {
namespace {

// The kernel writes space, tab, newline and backslash in paths as "\ooo".
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      // The first digit stops at 3 so that the value fits a byte: "\040" gives 4 * 8 = 32, a
      // space, and "\377" gives 255. Anything else after a backslash is copied unchanged.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out.push_back(static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// The fields are views into `line`, so its text must outlive them. Runs of spaces yield no empty
// fields.
std::vector<std::string_view> SplitSpaces(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Plain decimal digits, short enough that `Number` cannot overflow.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  // Nine digits reach at most 999,999,999, below the 32-bit limit of 4,294,967,295; nineteen nines
  // likewise fit 64 bits.
  constexpr std::size_t kMaxDigits = sizeof(Number) == 4 ? 9 : 19;
  if (text.empty() || text.size() > kMaxDigits) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = static_cast<Number>(value * 10 + static_cast<Number>(c - '0'));
  }
  return true;
}

}  // namespace

// A line: id parent major:minor root mount-point options [optional...] - type source super-options
std::vector<MountEntry> ParseMountTable(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::vector<std::string_view> fields = SplitSpaces(line);
    if (fields.size() < 7) continue;
    // The first six fields are fixed and the number of optional ones varies, so type and source
    // can only be found by their distance from the "-".
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 2 >= fields.size()) continue;
    MountEntry entry;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (!ParseNumber(fields[0], entry.m_MountId) || colon == std::string_view::npos ||
        !ParseNumber(device.substr(0, colon), entry.m_Major) ||
        !ParseNumber(device.substr(colon + 1), entry.m_Minor)) {
      continue;
    }
    // Decoding waits until the line is split: a decoded space in a mount point would otherwise
    // break it into two fields.
    entry.m_Root = Unescape(fields[3]);
    entry.m_MountPoint = Unescape(fields[4]);
    entry.m_Type = Unescape(fields[separator + 1]);
    entry.m_Source = Unescape(fields[separator + 2]);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

bool ReadMountTable(std::vector<MountEntry>& out) {
  out.clear();
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  out = ParseMountTable(text);
  return true;
}

bool RelativeToMountPoint(std::string_view path, std::string_view mountPoint, std::string& rest) {
  // The root needs its own case because its name already ends in the separator: for "/etc" the
  // check below would look for a '/' at index 1 and find "e".
  if (mountPoint == "/") {
    if (path.empty() || path[0] != '/') return false;
    rest.assign(path.substr(1));
    return true;
  }
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  if (path.size() == mountPoint.size()) {
    rest.clear();
    return true;
  }
  // With mount point "/mnt/data", "/mnt/data/x" leaves "x" but "/mnt/database" is refused here.
  // The index is in range, since the path is longer than the mount point by now.
  if (path[mountPoint.size()] != '/') return false;
  rest.assign(path.substr(mountPoint.size() + 1));
  return true;
}

// The result points into `mounts` and is valid only while that vector is left unchanged.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::uint32_t major, std::uint32_t minor,
                            std::string_view path) {
  const MountEntry* best = nullptr;
  std::string rest;
  for (const MountEntry& mount : mounts) {
    if (mount.m_Major != major || mount.m_Minor != minor) continue;
    if (!RelativeToMountPoint(path, mount.m_MountPoint, rest)) continue;
    if (best == nullptr || mount.m_MountPoint.size() > best->m_MountPoint.size()) best = &mount;
  }
  return best;
}

bool NfsServerPath(const MountEntry& mount, std::string_view rest, std::string& serverPath) {
  if (mount.m_Type != "nfs" && mount.m_Type != "nfs4") return false;
  // "server:/export", "[fe80::1]:/export"
  const std::size_t at = mount.m_Source.find(":/");
  if (at == std::string::npos) return false;
  serverPath = mount.m_Source.substr(at + 1);
  // Source "srv:/export", root "/sub" and rest "a" give "/export/sub/a". Trailing slashes go first
  // so that an export of "/" gives "/sub" and not "//sub".
  if (mount.m_Root != "/") {
    while (!serverPath.empty() && serverPath.back() == '/') serverPath.pop_back();
    serverPath += mount.m_Root;
  }
  if (!rest.empty()) {
    if (serverPath.back() != '/') serverPath += '/';
    serverPath += rest;
  }
  return true;
}

}  // namespace tnv::platform
