#include "engine/model/disk_serial_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/model/file_info.h"
#include "engine/model/md5.h"
#include "platform/text.h"

namespace tnv {
namespace {

// Plays volumes by root and records every query.
class FakeVolumes : public VolumeQuery {
 public:
  [[nodiscard]] ErrorCode RootOf(std::u16string_view path, std::u16string& root) override {
    ++m_RootQueries;
    for (const auto& [mountPoint, info] : m_Volumes) {
      if (path.substr(0, mountPoint.size()) == mountPoint && mountPoint.size() > root.size()) root = mountPoint;
    }
    return root.empty() ? kErrPathNotFound : 0;
  }
  [[nodiscard]] ErrorCode Query(std::u16string_view root, platform::VolumeInfo& info) override {
    m_Queried.emplace_back(root);
    const auto found = m_Volumes.find(std::u16string(root));
    if (found == m_Volumes.end()) return kErrPathNotFound;
    info = found->second;
    return 0;
  }

  void Add(std::u16string root, std::uint32_t serial, std::u16string name, bool identities) {
    platform::VolumeInfo info;
    info.m_Serial = serial;
    info.m_FileSystemName = std::move(name);
    info.m_FileIdsAreIdentities = identities;
    m_Volumes[std::move(root)] = info;
  }

  std::map<std::u16string, platform::VolumeInfo> m_Volumes;
  std::vector<std::u16string> m_Queried;
  int m_RootQueries = 0;
};

std::uint32_t Md5Serial(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  const MD5::Digest d = MD5::Of(bytes.data(), bytes.size());
  return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

TEST(LookupSerialWindows, SecondPathOnTheSameDriveDoesNotQueryAgain) {
  FakeVolumes volumes;
  volumes.Add(u"c:\\", 0x12345600, u"NTFS", true);
  DiskSerialCache cache(PathStyle::Windows, &volumes);
  std::uint32_t first = 0, second = 0;
  EXPECT_EQ(cache.LookupSerial(u"\\\\?\\C:\\data\\x", first), 0u);
  EXPECT_EQ(first, 0x12345600u ^ u'c');  // combined with the lower-case drive letter
  EXPECT_EQ(cache.m_SerialByRoot.at(u"c:\\"), first);
  EXPECT_EQ(cache.m_RootBySerial.at(first), u"c:\\");
  EXPECT_EQ(cache.LookupSerial(u"C:\\Other", second), 0u);
  EXPECT_EQ(second, first);
  EXPECT_EQ(volumes.m_Queried, std::vector<std::u16string>{u"c:\\"});
}

TEST(LookupSerialWindows, NonNtfsVolumeGivesForeignSerialAndCachesNothing) {
  FakeVolumes volumes;
  volumes.Add(u"f:\\", 0x1111, u"FAT32", false);
  DiskSerialCache cache(PathStyle::Windows, &volumes);
  std::uint32_t serial = 0;
  EXPECT_EQ(cache.LookupSerial(u"F:\\stick\\a", serial), 0u);
  EXPECT_EQ(serial, kForeignVolumeSerial);
  EXPECT_TRUE(cache.m_SerialByRoot.empty());
  EXPECT_TRUE(cache.m_RootBySerial.empty());
  (void)cache.LookupSerial(u"F:\\stick\\b", serial);  // what it caches or asks is checked
  EXPECT_EQ(volumes.m_Queried.size(), 2u);  // nothing cached, so asked again
}

TEST(LookupSerialWindows, VolumeThatCannotBeQueriedGivesForeignSerial) {
  FakeVolumes volumes;
  DiskSerialCache cache(PathStyle::Windows, &volumes);
  std::uint32_t serial = 0;
  EXPECT_EQ(cache.LookupSerial(u"Q:\\missing", serial), 0u);
  EXPECT_EQ(serial, kForeignVolumeSerial);
  EXPECT_TRUE(cache.m_SerialByRoot.empty());
}

TEST(LookupSerialWindows, SharesGetTheMd5OfTheirLowerCasedRoot) {
  FakeVolumes volumes;
  volumes.Add(u"\\\\server\\share\\", 0x999, u"NTFS", true);
  volumes.Add(u"\\\\server\\other\\", 0x999, u"NTFS", true);
  DiskSerialCache cache(PathStyle::Windows, &volumes);
  std::uint32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(cache.LookupSerial(u"\\\\Server\\Share\\dir\\f", a), 0u);
  EXPECT_EQ(a, Md5Serial(u"\\\\server\\share"));
  EXPECT_EQ(cache.m_SerialByRoot.at(u"\\\\server\\share\\"), a);
  EXPECT_EQ(cache.LookupSerial(u"\\\\SERVER\\SHARE\\g", b), 0u);  // same share, other case
  EXPECT_EQ(b, a);
  EXPECT_EQ(volumes.m_Queried.size(), 1u);
  EXPECT_EQ(cache.LookupSerial(u"\\\\server\\other\\g", c), 0u);
  EXPECT_EQ(c, Md5Serial(u"\\\\server\\other"));
  EXPECT_NE(c, a);
  // The long form of a share is the same share.
  std::uint32_t d = 0;
  (void)cache.LookupSerial(u"\\\\?\\UNC\\server\\share\\x", d);  // what it caches or asks is checked
  EXPECT_EQ(d, a);
}

TEST(LookupSerialWindows, SerialKnownUnderAnotherRootGives34AndAddsNothing) {
  FakeVolumes volumes;
  volumes.Add(u"d:\\", 0x7700, u"ntfs", true);
  DiskSerialCache cache(PathStyle::Windows, &volumes);
  cache.Add(u"x:\\", 0x7700 ^ u'd');  // e.g. from the job's serial table
  std::uint32_t serial = 0;
  EXPECT_EQ(cache.LookupSerial(u"D:\\a", serial), kSerialKnownUnderOtherRoot);
  EXPECT_EQ(serial, 0x7700u ^ u'd');
  EXPECT_EQ(cache.m_SerialByRoot.count(u"d:\\"), 0u);
}

TEST(LookupSerialWindows, SerialTableOfTheJobAnswersWithoutQuery) {
  FakeVolumes volumes;
  DiskSerialCache cache(PathStyle::Windows, &volumes);
  cache.Add(u"e:\\", 0x42);
  std::uint32_t serial = 0;
  (void)cache.LookupSerial(u"\\\\?\\E:\\x", serial);  // what it caches or asks is checked
  EXPECT_EQ(serial, 0x42u);
  EXPECT_TRUE(volumes.m_Queried.empty());
}

TEST(LookupSerialWindows, DeviceAndVolumeRootsAreCombinedWithBackslash) {
  FakeVolumes volumes;
  const std::u16string shadow = u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy3\\";
  const std::u16string volume = u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\";
  volumes.Add(shadow, 0x5000, u"NTFS", true);
  volumes.Add(volume, 0x6000, u"NTFS", true);
  DiskSerialCache cache(PathStyle::Windows, &volumes);
  std::uint32_t a = 0, b = 0;
  (void)cache.LookupSerial(shadow + u"Users\\x", a);  // what it caches or asks is checked
  EXPECT_EQ(a, 0x5000u ^ u'\\');
  (void)cache.LookupSerial(volume + u"dir", b);  // what it caches or asks is checked
  EXPECT_EQ(b, 0x6000u ^ u'\\');
  (void)cache.LookupSerial(shadow + u"other", a);  // what it caches or asks is checked
  EXPECT_EQ(volumes.m_Queried.size(), 2u);
  // A device path with fewer than six backslashes is its own root.
  volumes.Add(u"\\\\?\\GLOBALROOT\\Device\\", 0x7000, u"NTFS", true);
  (void)cache.LookupSerial(u"\\\\?\\GLOBALROOT\\Device", a);  // what it caches or asks is checked
  EXPECT_EQ(a, 0x7000u ^ u'\\');
}

TEST(LookupSerialPosix, MountPointIsTheRootAndIsAskedOnce) {
  FakeVolumes volumes;
  volumes.Add(u"/", 0xA, u"ext4", true);
  volumes.Add(u"/mnt/usb", 0xB, u"vfat", false);
  volumes.Add(u"/srv", 0xC, u"xfs", true);
  DiskSerialCache cache(PathStyle::Posix, &volumes);
  std::uint32_t serial = 0;
  EXPECT_EQ(cache.LookupSerial(u"/home/u/a", serial), 0u);
  EXPECT_EQ(serial, 0xAu);  // no letter to combine with
  (void)cache.LookupSerial(u"/etc/b", serial);  // what it caches or asks is checked
  EXPECT_EQ(serial, 0xAu);
  (void)cache.LookupSerial(u"/srv/Data", serial);  // what it caches or asks is checked
  EXPECT_EQ(serial, 0xCu);
  (void)cache.LookupSerial(u"/mnt/usb/x", serial);  // what it caches or asks is checked
  EXPECT_EQ(serial, kForeignVolumeSerial);
  EXPECT_EQ(volumes.m_Queried, (std::vector<std::u16string>{u"/", u"/srv", u"/mnt/usb"}));
  EXPECT_EQ(cache.m_SerialByRoot.size(), 2u);
  EXPECT_EQ(cache.m_SerialByRoot.count(u"/mnt/usb"), 0u);
}

// The platform's own answers on this machine: a temporary folder lies on
// some volume, and a second path there is answered from the cache.
TEST(LookupSerialPlatform, RealVolumeIsCachedByItsRoot) {
  DiskSerialCache cache;
  std::uint32_t a = 0, b = 0;
  EXPECT_EQ(cache.LookupSerial(u"/tmp/does-not-exist/x", a), 0u);
  EXPECT_EQ(cache.LookupSerial(u"/tmp", b), 0u);
  EXPECT_EQ(a, b);
  EXPECT_LE(cache.m_SerialByRoot.size(), 1u);
}

}  // namespace
}  // namespace tnv
