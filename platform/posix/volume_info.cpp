#include "platform/volume_info.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/mount_table.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

struct KnownFileSystem {
  const char* m_Name;
  unsigned long m_Magic;
  bool m_Identities;
};

// Names by statfs magic, for file systems the mount table does not name (a
// btrfs subvolume that is not mounted on its own has a device of its own).
// The identity column is the engine's "NTFS": stable inode numbers and hard
// links.
constexpr KnownFileSystem kFileSystems[] = {
    {"ext4", 0xEF53, true},        {"xfs", 0x58465342, true},    {"btrfs", 0x9123683E, true},
    {"f2fs", 0xF2F52010, true},    {"tmpfs", 0x01021994, true},  {"zfs", 0x2FC12FC1, true},
    {"ntfs3", 0x7366746E, true},   {"jfs", 0x3153464A, true},    {"reiserfs", 0x52654973, true},
    {"nilfs2", 0x3434, true},      {"bcachefs", 0xCA451A4E, true}, {"vfat", 0x4D44, false},
    {"exfat", 0x2011BAB0, false},  {"nfs", 0x6969, false},       {"cifs", 0xFF534D42, false},
    {"smb3", 0xFE534D42, false},   {"overlay", 0x794C7630, false}, {"fuse", 0x65735546, false},
    {"ramfs", 0x858458F6, true},  {"proc", 0x9FA0, false},      {"sysfs", 0x62656572, false},
};

// Mount-table type names that count as identities besides those above.
// ramfs, like tmpfs, keeps an inode's number and its hard links for as long
// as it is mounted.
constexpr const char* kIdentityNames[] = {"ext2", "ext3", "ext4", "xfs",      "btrfs",  "f2fs",     "tmpfs", "ramfs",
                                          "zfs",  "ntfs3", "ntfs", "jfs", "reiserfs", "nilfs2", "bcachefs"};

bool IsIdentityName(const std::string& name) {
  for (const char* known : kIdentityNames) {
    if (name == known) return true;
  }
  return false;
}

std::string NameFromMagic(unsigned long magic) {
  for (const KnownFileSystem& fs : kFileSystems) {
    if (fs.m_Magic == magic) return fs.m_Name;
  }
  return {};
}

// FNV-1a over the bytes of the file system's identity.
std::uint32_t HashIdentity(const unsigned char* bytes, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

// `path` without its last component ("/a/b" -> "/a", "/a" -> "/").
std::string Parent(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos || slash == 0) return "/";
  std::size_t cut = slash;
  while (cut > 1 && path[cut - 1] == '/') --cut;
  return path.substr(0, cut);
}

// The nearest existing path at or above `path` and its status.
bool NearestExisting(std::string path, std::string& found, struct stat& st) {
  for (;;) {
    if (::lstat(path.c_str(), &st) == 0) {
      found = path;
      return true;
    }
    if (path == "/") return false;
    path = Parent(path);
  }
}

}  // namespace

ErrorCode VolumeRootOf(std::u16string_view path, std::u16string& root) {
  const std::string native = Utf16ToUtf8(path);
  if (native.empty() || native[0] != '/') return kErrBadPathname;
  std::string current;
  struct stat st {};
  if (!NearestExisting(native, current, st)) return Win32ErrorFromErrno(errno);
  const dev_t device = st.st_dev;
  while (current != "/") {
    const std::string parent = Parent(current);
    struct stat up {};
    if (::lstat(parent.c_str(), &up) != 0 || up.st_dev != device) break;
    current = parent;
  }
  root = Utf8ToUtf16(current);
  return kErrSuccess;
}

ErrorCode QueryVolume(std::u16string_view root, VolumeInfo& out) {
  out = VolumeInfo();
  const std::string native = Utf16ToUtf8(root);
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) return Win32ErrorFromErrno(errno);
  struct statfs fs {};
  if (::statfs(native.c_str(), &fs) != 0) return Win32ErrorFromErrno(errno);

  std::string name;
  std::vector<MountEntry> mounts;
  ReadMountTable(mounts);  // without the table the name comes from the magic number below
  if (const MountEntry* mount = FindMount(mounts, major(st.st_dev), minor(st.st_dev), native)) {
    name = mount->m_Type;
  }
  if (name.empty()) name = NameFromMagic(static_cast<unsigned long>(fs.f_type));

  unsigned char identity[sizeof(std::uint64_t) + sizeof(fs.f_fsid)];
  const std::uint64_t device = st.st_dev;
  std::memcpy(identity, &device, sizeof(device));
  std::memcpy(identity + sizeof(device), &fs.f_fsid, sizeof(fs.f_fsid));
  out.m_Serial = HashIdentity(identity, sizeof(identity));
  if (out.m_Serial == 0xFFFFFFFFu) out.m_Serial = 0xFFFFFFFEu;  // that value marks a volume without identities
  out.m_FileSystemName = Utf8ToUtf16(name);
  out.m_FileIdsAreIdentities = IsIdentityName(name);
  return kErrSuccess;
}

ErrorCode NetworkServerPath(std::u16string_view path, std::u16string& serverPath) {
  const std::string native = Utf16ToUtf8(path);
  if (native.empty() || native[0] != '/') return kErrNotSupported;
  std::string existing;
  struct stat st {};
  if (!NearestExisting(native, existing, st)) return Win32ErrorFromErrno(errno);
  std::vector<MountEntry> mounts;
  ReadMountTable(mounts);  // without the table no mount is found: not a network path
  const MountEntry* mount = FindMount(mounts, major(st.st_dev), minor(st.st_dev), native);
  std::string rest;
  std::string server;
  if (mount == nullptr || !RelativeToMountPoint(native, mount->m_MountPoint, rest) ||
      !NfsServerPath(*mount, rest, server)) {
    return kErrNotSupported;
  }
  serverPath = Utf8ToUtf16(server);
  return kErrSuccess;
}

}  // namespace tnv::platform
