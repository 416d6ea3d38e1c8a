#include "engine/model/disk_serial_cache.h"

#include "engine/model/file_info.h"
#include "engine/model/md5.h"
#include "links/path_forms.h"
#include "platform/text.h"

namespace tnv {
namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The root of a Windows path without the long-path prefix, as the shell's
// PathStripToRootW leaves it: "C:\", "C:", "\\srv\share" (without a trailing
// backslash), "\", or "" for a relative path.
std::u16string_view WindowsRoot(std::u16string_view path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == u':') {
    return path.substr(0, path.size() >= 3 && path[2] == u'\\' ? 3 : 2);
  }
  if (StartsWith(path, u"\\\\")) {
    const std::size_t serverEnd = path.find(u'\\', 2);
    if (serverEnd == std::u16string_view::npos) return path;
    const std::size_t shareEnd = path.find(u'\\', serverEnd + 1);
    return shareEnd == std::u16string_view::npos ? path : path.substr(0, shareEnd);
  }
  if (StartsWith(path, u"\\")) return path.substr(0, 1);
  return {};
}

// "\\?\GLOBALROOT\Device\HarddiskVolumeShadowCopy1\..." up to and including
// its sixth backslash, or the whole path with a backslash appended.
std::u16string GlobalRootDevice(std::u16string_view path) {
  int seen = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == u'\\' && ++seen == 6) return std::u16string(path.substr(0, i + 1));
  }
  return std::u16string(path) + u'\\';
}

// The first four bytes of the MD5 digest of the root's UTF-16LE bytes.
std::uint32_t ShareSerial(std::u16string_view lowerRoot) {
  std::string bytes;
  bytes.reserve(lowerRoot.size() * 2);
  for (const char16_t unit : lowerRoot) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  const MD5::Digest digest = MD5::Of(bytes.data(), bytes.size());
  return static_cast<std::uint32_t>(digest[0]) | (static_cast<std::uint32_t>(digest[1]) << 8) |
         (static_cast<std::uint32_t>(digest[2]) << 16) | (static_cast<std::uint32_t>(digest[3]) << 24);
}

}  // namespace

DiskSerialCache::DiskSerialCache(PathStyle style, VolumeQuery* query)
    : m_Style(style), m_Query(query != nullptr ? query : &PlatformVolumeQuery()) {}

void DiskSerialCache::Add(std::u16string_view root, std::uint32_t serial) {
  m_SerialByRoot.emplace(std::u16string(root), serial);
  m_RootBySerial.emplace(serial, std::u16string(root));
}

ErrorCode DiskSerialCache::Remember(const std::u16string& root, std::uint32_t serial) {
  if (m_RootBySerial.count(serial) != 0) return kSerialKnownUnderOtherRoot;
  Add(root, serial);
  return kErrSuccess;
}

ErrorCode DiskSerialCache::LookupSerial(std::u16string_view path, std::uint32_t& serial) {
  serial = kForeignVolumeSerial;
  platform::VolumeInfo info;

  if (m_Style == PathStyle::Posix) {
    std::u16string root;
    if (m_Query->RootOf(path, root) != 0) return kErrSuccess;
    if (const auto known = m_SerialByRoot.find(root); known != m_SerialByRoot.end()) {
      serial = known->second;
      return kErrSuccess;
    }
    if (m_Query->Query(root, info) != 0 || !info.m_FileIdsAreIdentities) return kErrSuccess;
    serial = info.m_Serial;
    return Remember(root, serial);
  }

  // The key a root is cached under is the root the volume is queried with,
  // so that a second path on the same volume finds it.
  std::u16string key;
  bool share = false;
  std::u16string shareRoot;  // lower-cased, without trailing backslash
  char16_t mix = 0;          // what the volume's serial is combined with
  if (StartsWith(path, u"\\\\?\\GLOBALROOT\\")) {
    key = GlobalRootDevice(path);
    mix = u'\\';
  } else if (StartsWith(path, u"\\\\?\\Volume{")) {
    key = std::u16string(path.substr(0, 49));
    mix = u'\\';
  } else {
    std::u16string rest(WithoutLongPathPrefix(path, PathStyle::Windows));
    // A share in its long form, "\\?\UNC\srv\share", is the share "\\srv\share".
    if (HasLongPathPrefix(path, PathStyle::Windows) && rest.size() >= 4 &&
        EqualsAsciiNoCase(rest.substr(0, 4), u"UNC\\")) {
      rest = u"\\" + rest.substr(3);
    }
    const std::u16string root = AsciiLowerCopy(WindowsRoot(rest));
    if (StartsWith(root, u"\\\\")) {
      share = true;
      shareRoot = root;
      key = root + u'\\';
    } else {
      key = root;
      mix = root.empty() ? u'\0' : root[0];
    }
  }

  if (const auto known = m_SerialByRoot.find(key); known != m_SerialByRoot.end()) {
    serial = known->second;
    return kErrSuccess;
  }
  if (m_Query->Query(key, info) != 0 || !info.m_FileIdsAreIdentities) return kErrSuccess;
  serial = share ? ShareSerial(shareRoot) : (info.m_Serial ^ mix);
  return Remember(key, serial);
}

}  // namespace tnv
