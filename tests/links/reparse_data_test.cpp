// Reparse data as the Windows backend writes and reads it.
#include "links/reparse_data.h"

#include <gtest/gtest.h>

#include <string>

#include "links/path_forms.h"
#include "links/symlink.h"
#include "tests/links/path_styles.h"

namespace tnv {
namespace {

using platform::BuildMountPointReparseData;
using platform::BuildSymlinkReparseData;
using platform::kReparseTagMountPoint;
using platform::kReparseTagSymlink;
using platform::kSymlinkFlagRelative;

// Builds the reparse data of junctions, volume mount points and symbolic links, then checks it in
// two ways: field by field at fixed byte offsets, and by parsing it back into a kind and a target.
// The substitute name is mostly made first by ToNtSubstituteName or SymlinkSubstituteName and then
// handed to the builder with the print name. At16 and At32 read the little-endian fields without
// help from the code under test. They do not check the length, so the data must reach past the
// offset asked for.
std::uint32_t At16(const std::vector<std::uint8_t>& d, std::size_t i) {
  return static_cast<std::uint32_t>(d[i] | (d[i + 1] << 8));
}
// The halves are already unsigned, so shifting the upper one by 16 cannot run into a sign bit.
std::uint32_t At32(const std::vector<std::uint8_t>& d, std::size_t i) { return At16(d, i) | (At16(d, i + 2) << 16); }

const std::u16string kVolumeRoot = u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\";

TEST(ReparseData, JunctionLayout) {
  const std::u16string substitute = ToNtSubstituteName(u"C:\\data\\", TrailingRule::Junction, PathStyle::Windows);
  const auto data = BuildMountPointReparseData(substitute, u"C:\\data\\");
  // The byte counts below are worked out from this text of 11 characters, hence the assertion.
  ASSERT_EQ(substitute, u"\\??\\C:\\data");
  EXPECT_EQ(At32(data, 0), kReparseTagMountPoint);
  // 12 is the four 16-bit offset and length fields (8 bytes) plus a two-byte NUL after each name;
  // 22 and 16 are the names of 11 and 8 characters.
  EXPECT_EQ(At16(data, 4), 12u + 22u + 16u);
  // The length field leaves out the 8 bytes before the names' fields: tag, length and a reserved
  // word.
  EXPECT_EQ(data.size(), At16(data, 4) + 8u);
  EXPECT_EQ(At16(data, 8), 0u);    // substitute offset
  EXPECT_EQ(At16(data, 10), 22u);  // substitute length
  EXPECT_EQ(At16(data, 12), 24u);  // print offset: after the substitute's NUL
  EXPECT_EQ(At16(data, 14), 16u);
}

TEST(ReparseData, JunctionToADriveReadsBackAsKindOne) {
  const std::u16string substitute = ToNtSubstituteName(u"C:\\data\\", TrailingRule::Junction, PathStyle::Windows);
  std::u16string target;
  EXPECT_EQ(ParseReparseData(BuildMountPointReparseData(substitute, u"C:\\data\\"), &target), LinkKind::Junction);
  // No closing backslash, as in the substitute name, although the print name passed in has one.
  EXPECT_EQ(target, u"C:\\data");
}

TEST(ReparseData, VolumeMountPointReadsBackAsKindTwo) {
  const std::u16string substitute = ToNtSubstituteName(kVolumeRoot, TrailingRule::Junction, PathStyle::Windows);
  std::u16string target;
  // The print name is empty, so kind and target can only come from the substitute name. The
  // builder is the junction's own; the volume name alone makes this a MountPoint.
  EXPECT_EQ(ParseReparseData(BuildMountPointReparseData(substitute, u""), &target), LinkKind::MountPoint);
  EXPECT_EQ(target, kVolumeRoot);
}

TEST(ReparseData, RelativeSymbolicLinkReadsBackAsStored) {
  const auto data = BuildSymlinkReparseData(u"..\\a", SymlinkSubstituteName(u"..\\a", true, PathStyle::Windows),
                                            SymlinkReparseFlags(kSymlinkRelative));
  std::u16string target;
  EXPECT_EQ(ParseReparseData(data, &target), LinkKind::SymbolicLink);
  EXPECT_EQ(target, u"..\\a");
  // The flags follow the 8 header bytes and the four 16-bit name fields, a place where a mount
  // point's names already begin.
  EXPECT_EQ(At32(data, 16), kSymlinkFlagRelative);
}

TEST(ReparseData, SymbolicLinkLayoutAndPrefixedPrintName) {
  const std::u16string print = u"\\\\?\\C:\\t.txt";
  const std::u16string substitute = SymlinkSubstituteName(print, false, PathStyle::Windows);
  EXPECT_EQ(substitute, u"\\??\\C:\\t.txt");
  const auto data = BuildSymlinkReparseData(print, substitute, 0);
  EXPECT_EQ(At32(data, 0), kReparseTagSymlink);
  // Here 12 is 8 bytes of name fields plus 4 of flags, and the names carry no NUL. With 12
  // characters each, the length is 12 + 2 * 24 = 60.
  EXPECT_EQ(At16(data, 4), 12u + 2 * (print.size() + substitute.size()));
  EXPECT_EQ(At16(data, 8), 2 * print.size());  // the substitute name follows the print name
  EXPECT_EQ(At16(data, 12), 0u);
  std::u16string target;
  EXPECT_EQ(ParseReparseData(data, &target), LinkKind::SymbolicLink);
  EXPECT_EQ(target, u"C:\\t.txt");
}

// Mode value 2 gives flag 1, and 6, which adds 4, gives 3. Mode value 1 and kSymlinkRawWrite leave
// no trace in the flags.
TEST(ReparseData, FlagsOfTheModes) {
  EXPECT_EQ(SymlinkReparseFlags(0), 0u);
  EXPECT_EQ(SymlinkReparseFlags(1), 0u);
  EXPECT_EQ(SymlinkReparseFlags(2), 1u);
  EXPECT_EQ(SymlinkReparseFlags(6), 3u);
  EXPECT_EQ(SymlinkReparseFlags(kSymlinkRawWrite | 7), 3u);
}

TEST(ReparseData, ModeSixStoresTheFlagsValueThree) {
  const auto data = BuildSymlinkReparseData(u"..\\a", u"..\\a", SymlinkReparseFlags(6));
  platform::ReparseNames names;
  ASSERT_TRUE(platform::ReadReparseNames(data, names));
  EXPECT_EQ(names.m_Tag, kReparseTagSymlink);
  EXPECT_EQ(names.m_Flags, 3u);
  EXPECT_EQ(names.m_PrintName, u"..\\a");
  EXPECT_EQ(names.m_SubstituteName, u"..\\a");
}

TEST(ReparseData, OtherTagsAndDamagedDataReadAsNone) {
  auto data = BuildMountPointReparseData(u"\\??\\C:\\x", u"C:\\x");
  auto other = data;
  other[0] = 0x17;  // another tag
  std::u16string target = u"untouched";
  EXPECT_EQ(ParseReparseData(other, &target), LinkKind::None);
  EXPECT_EQ(target, u"untouched");
  auto damaged = data;
  // This is the low byte of the substitute length: 255 bytes claimed in a buffer of 44.
  damaged[10] = 0xFF;  // a substitute name longer than the data
  EXPECT_EQ(ParseReparseData(damaged, &target), LinkKind::None);
  // Four bytes hold no more than a tag, less than the 8-byte header.
  EXPECT_EQ(ParseReparseData(std::vector<std::uint8_t>(4, 0), &target), LinkKind::None);
  EXPECT_EQ(ParseReparseData(data, nullptr), LinkKind::Junction);
}

TEST(SymlinkSubstituteName, TrailingBackslashRules) {
  using test::kWin;
  EXPECT_EQ(SymlinkSubstituteName(u"C:\\", false, kWin), u"\\??\\C:\\");
  EXPECT_EQ(SymlinkSubstituteName(u"C:\\d\\", false, kWin), u"\\??\\C:\\d");
  // Unlike a junction, a symbolic link to a volume root loses the backslash.
  EXPECT_EQ(SymlinkSubstituteName(kVolumeRoot, false, kWin),
            u"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}");
  EXPECT_EQ(SymlinkSubstituteName(u"\\\\srv\\share\\d", false, kWin), u"\\??\\UNC\\srv\\share\\d");
  // A relative target is stored as given, closing separator included.
  EXPECT_EQ(SymlinkSubstituteName(u"..\\a\\", true, kWin), u"..\\a\\");
  EXPECT_EQ(SymlinkSubstituteName(u"../a/", true, PathStyle::Posix), u"../a/");
}

}  // namespace
}  // namespace tnv
