// Volume serial numbers by volume root, and roots by serial: the volume part
// of a file's identity, which decides which files can form a hard-link group.
// Filled from the job's serial table and by LookupSerial.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/model/volume_query.h"
#include "links/path_style.h"
#include "platform/error_codes.h"

namespace tnv {

// LookupSerial's result when the volume's serial is already known under
// another root (the serial is still given out).
inline constexpr ErrorCode kSerialKnownUnderOtherRoot = 34;

class DiskSerialCache {
 public:
  // `style` is how the paths given to LookupSerial are spelled; `query`
  // answers the volume questions (the platform when null) and must outlive
  // the cache.
  explicit DiskSerialCache(PathStyle style = kNativePathStyle, VolumeQuery* query = nullptr);
  virtual ~DiskSerialCache() = default;
  DiskSerialCache(const DiskSerialCache&) = default;
  DiskSerialCache& operator=(const DiskSerialCache&) = default;

  std::map<std::u16string, std::uint32_t> m_SerialByRoot;
  std::map<std::uint32_t, std::u16string> m_RootBySerial;

  // Adds root -> serial and serial -> root; an entry already there stays.
  void Add(std::u16string_view root, std::uint32_t serial);

  // The serial of the volume that `path` lies on. The root of the path is
  // looked up first; only a root not yet known queries the volume. A volume
  // whose file ids are no identities (not NTFS on Windows; FAT, exFAT,
  // network and unknown file systems on Linux), or one that cannot be
  // queried, gives kForeignVolumeSerial and is not cached.
  //
  // Windows style: the root is the path's drive root lower-cased ("c:\"),
  // its UNC root lower-cased with a trailing backslash ("\\srv\share\"), or
  // for "\\?\GLOBALROOT\" and "\\?\Volume{" paths the device or volume root.
  // A drive's or device's serial is the volume's serial XOR the root's first
  // character; a share's is the first four bytes (little-endian) of the MD5
  // digest of its lower-cased root without the trailing backslash, as
  // UTF-16LE, so that a share has one serial however it is spelled.
  // Posix style: the root is the mount point (VolumeQuery::RootOf) and the
  // serial is the volume's.
  //
  // Result 0, or kSerialKnownUnderOtherRoot when the serial found is already
  // cached for another root (nothing is added then).
  [[nodiscard]] ErrorCode LookupSerial(std::u16string_view path, std::uint32_t& serial);

  PathStyle Style() const { return m_Style; }

 private:
  [[nodiscard]] ErrorCode Remember(const std::u16string& root, std::uint32_t serial);

  PathStyle m_Style;
  VolumeQuery* m_Query;
};

}  // namespace tnv
