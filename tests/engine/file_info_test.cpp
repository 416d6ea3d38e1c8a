/*
 * Pins down the memory layout of FileInfo and of its text holder EntryText, and the places where
 * one piece of storage serves two uses. A link count and a link target take turns in one slot, and
 * a 16-byte digest is laid over the serial, group size and reserved fields. Storing one form
 * therefore destroys the other, so callers have to finish with the old value first.
 */
#include "engine/model/file_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tnv {
namespace {

// The 80 bytes hold for 8-byte pointers, so other builds skip that check. EntryText must stay one
// pointer wide, which leaves no room for a length beside the pointer.
TEST(FileInfo, IsCompactOn64BitBuilds) {
  if constexpr (sizeof(void*) == 8) {
    EXPECT_EQ(sizeof(FileInfo), 80u);
  }
  EXPECT_EQ(sizeof(EntryText), sizeof(void*));
}

TEST(FileInfo, StartsWithEveryFieldZeroOrNone) {
  FileInfo entry;
  EXPECT_EQ(entry.m_FileIndex, 0u);
  EXPECT_EQ(entry.m_FileSize, 0u);
  EXPECT_EQ(entry.LinkCount(), 0u);
  EXPECT_FALSE(entry.HasTarget());
  EXPECT_EQ(entry.TargetUnits(), nullptr);
  EXPECT_EQ(entry.m_VolumeSerial, 0u);
  EXPECT_EQ(entry.m_GroupSize, 0u);
  EXPECT_EQ(entry.m_Reserved, 0u);
  EXPECT_EQ(entry.m_Mmf, nullptr);
  EXPECT_TRUE(entry.m_Path.Empty());
  EXPECT_EQ(entry.m_LastWriteTime, 0u);
  EXPECT_EQ(entry.m_DupeState, 0u);
  EXPECT_EQ(entry.m_AnchorIndex, 0);
  EXPECT_EQ(entry.m_RootLength, 0u);
  EXPECT_EQ(entry.m_Attributes, 0u);
}

// The slot holds a link count or a target and knows which, whatever the
// attribute word says.
TEST(FileInfo, LinkCountAndTargetShareOneSelfDescribingSlot) {
  FileInfo entry;
  // All 32 bits set is still a count and must not be mistaken for a target.
  entry.SetLinkCount(kLinkCountRefreshing);
  EXPECT_EQ(entry.LinkCount(), 0xFFFFFFFFu);
  EXPECT_FALSE(entry.HasTarget());
  EXPECT_TRUE(entry.Target().empty());

  entry.SetTarget(u"\\??\\C:\\target");
  EXPECT_TRUE(entry.HasTarget());
  EXPECT_EQ(entry.Target(), u"\\??\\C:\\target");
  EXPECT_EQ(std::u16string_view(entry.TargetUnits()), u"\\??\\C:\\target");  // NUL-terminated
  EXPECT_EQ(entry.LinkCount(), 0u);

  entry.m_Attributes = kAttrNormal;  // a kind change does not reinterpret the slot
  EXPECT_EQ(entry.Target(), u"\\??\\C:\\target");

  entry.SetLinkCount(3);  // frees the text (checked by the sanitizer build)
  EXPECT_EQ(entry.LinkCount(), 3u);
  EXPECT_FALSE(entry.HasTarget());

  // An empty target counts as none, so the slot reads as a link count of 0.
  entry.SetTarget(u"");
  EXPECT_FALSE(entry.HasTarget());
  EXPECT_EQ(entry.LinkCount(), 0u);
}

TEST(FileInfo, DigestIsStoredInVolumeSerialGroupSizeAndReserved) {
  FileInfo entry;
  entry.m_VolumeSerial = 0x11223344;
  entry.m_GroupSize = 7;
  FileInfo::DigestBytes digest;
  for (int i = 0; i < 16; ++i) digest[static_cast<std::size_t>(i)] = static_cast<unsigned char>(0xA0 + i);
  entry.SetDigest(digest);
  // Copied with memcpy so that the expected serial follows the machine's own byte order.
  std::uint32_t expectedSerial = 0;
  std::memcpy(&expectedSerial, digest.data(), 4);
  EXPECT_EQ(entry.m_VolumeSerial, expectedSerial);  // equal digests group by serial too
  EXPECT_NE(entry.m_GroupSize, 7u);
  EXPECT_EQ(entry.Digest(), digest);

  FileInfo other;
  other.SetDigest(digest);
  EXPECT_EQ(other.Digest(), entry.Digest());
  // Byte 15 goes from 0xAF to 0xAE while the first four bytes stay equal, so equal serials alone
  // do not prove equal digests.
  digest[15] ^= 1;  // the last byte lies in the reserved word
  other.SetDigest(digest);
  EXPECT_NE(other.Digest(), entry.Digest());
}

TEST(EntryText, HoldsLengthAndTerminator) {
  EntryText text(u"C:\\a\"b");
  EXPECT_EQ(text.View(), u"C:\\a\"b");
  EXPECT_EQ(text.Size(), 6u);
  EXPECT_EQ(text.CStr()[6], u'\0');
  EntryText moved(std::move(text));
  EXPECT_TRUE(text.Empty());
  EXPECT_EQ(moved.View(), u"C:\\a\"b");
  // An emptied text must still give a readable, terminated string, since a view cannot be built
  // from a null pointer.
  moved.Assign(u"");
  EXPECT_TRUE(moved.Empty());
  EXPECT_EQ(std::u16string_view(moved.CStr()), u"");
}

}  // namespace
}  // namespace tnv
