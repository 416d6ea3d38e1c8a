// One entry of a FileInfoContainer: a file, directory or reparse point that a
// tree operation works on, with the identity, times and attributes the later
// steps need.
//
// A container holds millions of these, so the record is kept at 80 bytes on
// 64-bit builds: the fields are ordered so that nothing is padded, the two
// pairs of fields that are never needed together share storage as the kind of
// entry decides, the digest of duplicate merging overlays the volume serial
// and group size (copied in as bytes), the reserved word holds a folder's or
// link's nanoseconds below the 100-ns unit, and the texts are single-pointer
// handles (EntryText).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/model/entry_text.h"
#include "engine/model/mmf_object.h"
#include "platform/file_attributes.h"

namespace tnv {

// An entry's m_Attributes is the item's attribute word
// (platform/file_attributes.h), plus the engine's own bit below.

// The target file reached through an outer symbolic link that is being
// unrolled; it is not a hard-link candidate of its own.
inline constexpr std::uint32_t ATTR_UNROLLED = 0x8000;

// The volume serial of a file on a volume whose file ids are no identities.
inline constexpr std::uint32_t kForeignVolumeSerial = 0xFFFFFFFF;

// The link count of a file while the copy refreshes it.
inline constexpr std::uint32_t kLinkCountRefreshing = 0xFFFFFFFF;

struct FileInfo {
  FileInfo() = default;
  ~FileInfo() { ReleaseSlot(); }
  FileInfo(const FileInfo&) = delete;
  FileInfo& operator=(const FileInfo&) = delete;

  // A file: its identity on its volume (file index or file id). A directory
  // or reparse point: its creation time.
  union {
    std::uint64_t m_FileIndex = 0;
    std::uint64_t m_CreationTime;
  };
  // A file: its size in bytes. A directory or reparse point: its last-access
  // time.
  union {
    std::uint64_t m_FileSize = 0;
    std::uint64_t m_LastAccessTime;
  };

 private:
  // The link count or the target text; see the accessors below.
  std::uint64_t m_CountOrTarget = 0;

 public:
  // Duplicate merging stores one 16-byte digest in the volume serial, the
  // group size and the reserved word (see SetDigest), so that entries of
  // equal digest also have equal m_VolumeSerial for the grouping.
  std::uint32_t m_VolumeSerial = 0;  // files only; kForeignVolumeSerial when ids are no identities
  std::uint32_t m_GroupSize = 0;     // entries of the hard-link group, on its first entry
  // A file: zero; completes the digest. A directory or reparse point: the
  // nanoseconds below the 100-ns unit of its times (see TimesBelowUnit).
  std::uint64_t m_Reserved = 0;
  std::unique_ptr<MmfObject> m_Mmf;  // mapped view while duplicate merging hashes the file
  // The full path: "\\?\" and the absolute path for a local Windows source,
  // the path as the anchor spells it for a UNC source, the absolute path on
  // Linux.
  EntryText m_Path;
  std::uint64_t m_LastWriteTime = 0;
  std::uint32_t m_DupeState = 0;    // state bits of duplicate merging
  std::int32_t m_AnchorIndex = 0;   // index into m_Anchors, -1 when no anchor matched
  std::uint32_t m_RootLength = 0;   // characters of m_Path that spell the source root
  std::uint32_t m_Attributes = 0;

  // The slot of the link count and the target text holds one or the other,
  // as the entry's kind decides: a file has a link count (0 when the walk did
  // not open it, kLinkCountRefreshing while the copy refreshes it); a
  // directory, a reparse point and a resolved unrolled link have a target
  // text or none. The slot tags what it holds itself (a count is stored
  // shifted with its lowest bit set; a text pointer has that bit clear), so
  // changing m_Attributes can never make a count be read or freed as a text.
  std::uint32_t LinkCount() const {
    return (m_CountOrTarget & 1) != 0 ? static_cast<std::uint32_t>(m_CountOrTarget >> 1) : 0;
  }
  // Replaces a target text the slot held.
  void SetLinkCount(std::uint32_t count) {
    ReleaseSlot();
    m_CountOrTarget = (static_cast<std::uint64_t>(count) << 1) | 1;
  }
  bool HasTarget() const { return m_CountOrTarget != 0 && (m_CountOrTarget & 1) == 0; }
  // The target text; empty when there is none.
  std::u16string_view Target() const { return EntryText::ViewOf(TargetUnits()); }
  // NUL-terminated target text, or null when there is none.
  const char16_t* TargetUnits() const {
    return HasTarget() ? reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(m_CountOrTarget)) : nullptr;
  }
  // An empty text means none. Replaces a link count the slot held.
  void SetTarget(std::u16string_view text) {
    char16_t* units = EntryText::Allocate(text);
    ReleaseSlot();
    m_CountOrTarget = reinterpret_cast<std::uintptr_t>(units);  // even: the block is aligned
  }
  void ClearTarget() { ReleaseSlot(); }

  // Where a file's content is read: its own path, or, for a file reached
  // through an outer link that is unrolled (a file entry whose slot holds the
  // text of the file the link leads to), that file.
  std::u16string_view ContentPath() const {
    return (m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == 0 && HasTarget() ? Target() : m_Path.View();
  }

  // A directory's or reparse point's access and write times keep only 100-ns
  // units; the nanoseconds below them (0-99 each, where the file system keeps
  // them) are kept here, so that the times given back at the end of a copy
  // are the source's to the nanosecond. Files never need them: a file's times
  // are copied from the open source. Duplicate merging, whose digest the word
  // completes, works on files only.
  struct BelowUnit {
    std::uint8_t m_LastAccess = 0;
    std::uint8_t m_LastWrite = 0;
  };
  void SetTimesBelowUnit(BelowUnit below) {
    m_Reserved = static_cast<std::uint64_t>(below.m_LastAccess) | (static_cast<std::uint64_t>(below.m_LastWrite) << 8);
  }
  BelowUnit TimesBelowUnit() const {
    if ((m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == 0) return {};
    return {static_cast<std::uint8_t>(m_Reserved & 0xFF), static_cast<std::uint8_t>((m_Reserved >> 8) & 0xFF)};
  }

  // The digest's bytes in the order SetDigest took them: the serial's four,
  // the group size's four, the reserved word's eight, each as it lies in
  // memory. Copying the bytes keeps the record at 80 bytes without a union
  // whose inactive member would be read.
  using DigestBytes = std::array<unsigned char, 16>;
  void SetDigest(const DigestBytes& digest) {
    std::memcpy(&m_VolumeSerial, digest.data(), sizeof m_VolumeSerial);
    std::memcpy(&m_GroupSize, digest.data() + 4, sizeof m_GroupSize);
    std::memcpy(&m_Reserved, digest.data() + 8, sizeof m_Reserved);
  }
  DigestBytes Digest() const {
    DigestBytes digest;
    std::memcpy(digest.data(), &m_VolumeSerial, sizeof m_VolumeSerial);
    std::memcpy(digest.data() + 4, &m_GroupSize, sizeof m_GroupSize);
    std::memcpy(digest.data() + 8, &m_Reserved, sizeof m_Reserved);
    return digest;
  }

 private:
  void ReleaseSlot() noexcept {
    if (HasTarget()) EntryText::Free(reinterpret_cast<char16_t*>(static_cast<std::uintptr_t>(m_CountOrTarget)));
    m_CountOrTarget = 0;
  }
};

// A special file's type, kept in the attribute word as its value less one
// (kAttrSpecialTypeMask). The device number is not kept in the entry: a copy
// reads it from the source node (platform::StatusOfPath, m_SpecialDevice),
// where it also sees whether the node is still of the type listed.
enum class SpecialFileType : std::uint8_t { None, Fifo, Socket, CharacterDevice, BlockDevice };

// The attribute bits that mark a special file of `type` (0 for None).
constexpr std::uint32_t SpecialFileAttributes(SpecialFileType type) {
  return type == SpecialFileType::None
             ? 0
             : kAttrSpecialFile | ((static_cast<std::uint32_t>(type) - 1) << kAttrSpecialTypeShift);
}

// Whether the entry is a special file, and of which type.
inline SpecialFileType SpecialFileTypeOf(const FileInfo& entry) {
  if ((entry.m_Attributes & (kAttrSpecialFile | kAttrDirectory | kAttrReparsePoint)) != kAttrSpecialFile)
    return SpecialFileType::None;
  return static_cast<SpecialFileType>(((entry.m_Attributes & kAttrSpecialTypeMask) >> kAttrSpecialTypeShift) + 1);
}

}  // namespace tnv
