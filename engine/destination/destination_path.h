// The destination side of a tree operation as it goes through its entries:
// the destination path of the current entry in a buffer of 8192 characters,
// the anchor it was built for, and the anchor switch that brings the
// destination root into being when an entry belongs to another anchor.
//
// The destination of an entry is its anchor's destination (one trailing
// separator dropped) followed by the entry's path after m_RootLength. The
// state is carried from entry to entry (and from group to group), so the
// root is copied and checked only when the anchor changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "engine/model/file_info.h"
#include "engine/model/file_info_container.h"
#include "engine/model/operation_context.h"
#include "engine/model/operation_kind.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"

namespace tnv {

// What the anchor switch does about the destination root.
enum class RootMode {
  // The directory pass: unless the root was made earlier in this run (the
  // anchor's m_State bit 0x1) or the kind is 32, a missing root is made with
  // its parents ("+d", anchors with that root marked); an existing one is
  // counted present and logged "=d".
  Directories,
  // The first name of a hard-link group: as Directories, without "=d".
  FirstName,
  // The other names of a group and the reparse point replication: a missing
  // root is made with its parents and logged "+d", without the m_State test,
  // without marking anchors, whatever the kind.
  Always,
};

class DestinationPath {
 public:
  DestinationPath() { m_Buffer[0] = 0; }

  // Copy threads that share one container make its anchors' roots one at a
  // time under `lock` (null: one thread alone).
  void ShareRootsUnder(std::mutex* lock) { m_RootLock = lock; }
  DestinationPath(const DestinationPath&) = delete;
  DestinationPath& operator=(const DestinationPath&) = delete;

  // The anchor switch for `entry`: nothing when its anchor is the current
  // one; otherwise the buffer becomes that anchor's destination root and the
  // root is checked as `mode` says (counted in the operation's statistics, a
  // failure to make it recorded in its failures as kind 3 with the root and
  // the error). `kind`
  // is the operation kind (32 or 128). Gives 0 when the entry has a
  // destination root; 206 when the anchor's root does not fit the buffer, 3
  // when the entry has no anchor: the entry then has no destination and the
  // caller reports it with that error.
  [[nodiscard]] ErrorCode SwitchAnchor(FileInfoContainer& container, const OperationContext& op, const FileInfo& entry,
                                       OperationKind kind, RootMode mode);

  // Appends the entry's path below its root to the root. False, with the
  // buffer left at the root, when the whole would not fit 8192 characters
  // (the caller reports the item with 206).
  bool AppendRelative(const FileInfo& entry);
  // Cuts the buffer back to the destination root.
  void CutToRoot() {
    m_Length = m_RootLength;
    m_Buffer[m_Length] = 0;
  }

  // The current destination path (root plus relative path), and the same
  // without the long-path prefix, as log lines and failure records show it.
  std::u16string_view Path() const { return {m_Buffer, m_Length}; }
  std::u16string_view Shown() const;
  std::u16string_view Root() const { return {m_Buffer, m_RootLength}; }
  std::int32_t Anchor() const { return m_Anchor; }
  // A NUL-terminated copy of Path() lives in the buffer.
  const char16_t* CStr() const { return m_Buffer; }

 private:
  void EnsureRoot(FileInfoContainer& container, const OperationContext& op, OperationKind kind, RootMode mode);

  char16_t m_Buffer[kPathBufferChars];
  std::size_t m_Length = 0;
  std::size_t m_RootLength = 0;
  std::int32_t m_Anchor = -1;
  bool m_HaveAnchor = false;
  std::mutex* m_RootLock = nullptr;
  ErrorCode m_RootError = kErrSuccess;  // of the current anchor
};

// The entry's path as log lines and failure records show it (without "\\?\").
std::u16string_view ShownPath(std::u16string_view path);

// The unchanged test of the two-sided copy: `reference` is the entry at the
// same destination path in the container's m_Reference (or null). True when
// it exists with the same attribute word and, for a directory or reparse
// point, its last-write time is within `tolerance` of the item's; for a plain
// file the sizes must be equal too; any other kind of entry always counts as
// unchanged.
bool IsUnchanged(const FileInfo& item, const FileInfo* reference, std::int64_t tolerance);

// Two times in 100 ns units, each with the nanoseconds below its unit: equal
// to the nanosecond when `tolerance` is 0, else within `tolerance` units.
[[nodiscard]] bool SameTime(std::uint64_t a, std::uint8_t aBelow, std::uint64_t b, std::uint8_t bBelow,
                            std::int64_t tolerance);

// The metadata test that completes IsUnchanged for a plain file or a FIFO,
// socket or device: a file of equal size and time whose permission bits,
// owner, extended attributes, ACLs or device number changed is not the same file
// to the user (a file made private must not stay readable to all in the
// copy). The entry keeps none of these, so both sides are asked; the
// comparison is asked only of items IsUnchanged let through. A side that
// cannot be asked, and a system that keeps none of them (Windows, where the
// copy of security decides), counts as the same.
struct MetadataScope {
  bool m_Owner = false;               // the run carries owner and group (the copy of security)
  bool m_ExtendedAttributes = false;  // the run carries extended attributes
  bool m_AccessLists = false;         // the run carries the access and default ACLs
};
struct MetadataComparison {
  bool m_Same = true;
  bool m_ModeDiffers = false;
  bool m_OwnerDiffers = false;
  bool m_AttributesDiffer = false;
  bool m_AccessListsDiffer = false;
  // A device of another number is made anew; nothing else changes one.
  bool m_DeviceDiffers = false;
  std::uint32_t m_SourceMode = 0;       // permission, set-id and sticky bits
  std::uint32_t m_DestinationMode = 0;
  // The mode the destination is given: the source's permission bits; a
  // set-id or sticky bit only where both sides have it, as a copy leaves it.
  std::uint32_t WantedMode() const { return (m_SourceMode & 0777) | (m_DestinationMode & m_SourceMode & 07000); }
};
[[nodiscard]] MetadataComparison CompareMetadata(std::u16string_view source, std::u16string_view destination,
                                                 MetadataScope scope = {});

// Whether the item at `destination` (not followed) still has a last-write
// time within `tolerance` of the item's: an unchanged link that this run
// re-made all the same (it led elsewhere) has the time of its making and
// needs the source's. An item that cannot be asked counts as not keeping it.
[[nodiscard]] bool KeepsWriteTime(const FileInfo& item, std::u16string_view destination, std::int64_t tolerance);

// The reference entry at `destination` in the container's m_Reference, or
// null when there is none (or no reference container).
const FileInfo* ReferenceAt(const FileInfoContainer& container, std::u16string_view destination);

}  // namespace tnv
