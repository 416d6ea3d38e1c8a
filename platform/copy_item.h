// The operations of the content copier on one open item (a file, a
// directory, a link itself, or a special file). The copier's algorithm lives
// in the engine; these are its only contact with the system.
//
// Opens are asked for in the layer's own words (what the open may do, what
// happens when the item exists or not, whether a link is opened as itself),
// and each backend maps them onto its system's calls. On Linux:
//  - nothing is ever written through a symbolic link or junction: an open
//    that writes content without OpenOptions::LinkItself replaces a link at
//    the name by a new file, and with it the link itself is opened (O_PATH);
//  - an open that neither reads nor writes content is made without I/O
//    (O_PATH): attributes, times and security are reached through it;
//  - special files (FIFO, socket, device) are opened without I/O (O_PATH),
//    so that no open or copy can block on them;
//  - attributes are the file's type, the `user.DOSATTRIB` bits and the
//    read-only bit for a file whose owner (the caller) may not write it.
// Every operation answers with an ErrorCode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/error_codes.h"
#include "platform/file_attributes.h"

namespace tnv::platform {

class DirectoryHandle;

// What an open may do with the item; the words combine.
enum class ItemAccess : std::uint32_t {
  None = 0,
  ReadContent = 1u << 0,              // the data of the file or stream
  WriteContent = 1u << 1,             // write, extend and cut the data
  ReadAttributes = 1u << 2,           // the attribute word, times and size
  WriteAttributes = 1u << 3,          // the attribute word and times
  ReadExtendedAttributes = 1u << 4,
  WriteExtendedAttributes = 1u << 5,
  ReadSecurity = 1u << 6,             // owner, group and access list
  WriteSecurity = 1u << 7,            // owner, group and access list
  SystemSecurity = 1u << 8,           // the audit list, read and written (a privileged right)
  // Reading or writing the item as a whole: its content with what describes it.
  Read = ReadContent | ReadAttributes | ReadExtendedAttributes | ReadSecurity,
  Write = WriteContent | WriteAttributes | WriteExtendedAttributes,
};

// What an open does when the item exists, and when it does not.
enum class CreationDisposition : std::uint8_t {
  OpenExisting,  // opens it; fails when there is none
  OpenAlways,    // opens it, or creates a file when there is none
  CreateAlways,  // empties it, or creates a file when there is none
};

// How the name is reached; the options combine.
enum class OpenOptions : std::uint32_t {
  None = 0,
  // A symbolic link, junction or mount point at the name is opened as
  // itself, never followed to what it leads to.
  LinkItself = 1u << 0,
  // Opens a directory as well as a file, and lets the backup and restore
  // rights, where the process holds them, pass the item's access checks.
  BackupSemantics = 1u << 1,
};

template <typename Flags>
concept FlagSet = std::is_same_v<Flags, ItemAccess> || std::is_same_v<Flags, OpenOptions>;

template <FlagSet Flags>
constexpr Flags operator|(Flags a, Flags b) {
  return static_cast<Flags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
template <FlagSet Flags>
constexpr Flags operator&(Flags a, Flags b) {
  return static_cast<Flags>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
template <FlagSet Flags>
constexpr Flags operator~(Flags a) {
  return static_cast<Flags>(~static_cast<std::uint32_t>(a));
}
template <FlagSet Flags>
constexpr Flags& operator|=(Flags& a, Flags b) {
  return a = a | b;
}
// True when `set` holds any of `bits`.
template <FlagSet Flags>
constexpr bool HasAny(Flags set, Flags bits) {
  return (set & bits) != Flags::None;
}

enum class CopyItemKind : std::uint8_t {
  File,       // a regular file
  Directory,  // a directory
  Link,       // a symbolic link or junction opened as itself
  Special,    // a FIFO, socket or device node: never read or written
  // Linux: a mount point opened as itself. What lies under the mount cannot
  // be reached, and the mounted volume's root is not this item: changes to it
  // are left out.
  MountPoint,
};

// One open item. Moves, never copies; closes itself.
class CopyItem {
 public:
  CopyItem() = default;
  CopyItem(CopyItem&& other) noexcept { *this = std::move(other); }
  CopyItem& operator=(CopyItem&& other) noexcept;
  CopyItem(const CopyItem&) = delete;
  CopyItem& operator=(const CopyItem&) = delete;
  ~CopyItem() { Close(); }

  bool IsOpen() const { return m_Native != kInvalid; }
  void Close();

  static constexpr std::intptr_t kInvalid = -1;

  std::intptr_t m_Native = kInvalid;  // descriptor or HANDLE
  CopyItemKind m_Kind = CopyItemKind::File;
  // What the open noted on success: 183 when an OpenAlways or CreateAlways
  // open found the item existing, 0 otherwise.
  ErrorCode m_OpenNote = kErrSuccess;
  std::u16string m_Path;  // the path it was opened by
  // Linux: opened without I/O (O_PATH): attributes only, a link itself, or a
  // special file.
  bool m_PathOnly = false;
  std::uint32_t m_Mode = 0;  // Linux: the file mode found at the open
  std::uint64_t m_Size = 0;  // the size found at the open
  bool m_Created = false;    // Linux: this open made the file
  // Linux: false only for an item this open made in a folder that hands
  // down no access list entries: it has no access lists to take away.
  bool m_MayHaveAccessList = true;
  // Linux: the folder an item opened relative to a folder handle lies in (a
  // descriptor of its own), through which the calls that reach a link by its
  // name go; kInvalid for an item opened by path.
  std::intptr_t m_Parent = kInvalid;
  // Linux: the owner and group found at the open. With m_Mode they are kept
  // current by the changes made through this item, so that the security copy
  // asks the system for them once per item.
  std::uint32_t m_Owner = 0;
  std::uint32_t m_Group = 0;
  // Linux: false once m_Mode, m_Owner or m_Group may have moved without this
  // item knowing (a write clears set-id bits, an access list changes the
  // group bits): the next that needs them asks the system again.
  bool m_StatusCurrent = true;
  // Linux: what one copy asks of an item more than once (the extended
  // attributes' names, for the attributes and again for the security; the
  // security record, asked for its size and then whole), read once and
  // forgotten when this item changes them.
  mutable std::string m_AttributeNames;
  mutable bool m_AttributeNamesKnown = false;
  mutable std::string m_SecurityRecord;
};

// Opens `path` for what `access` names. On Windows others may read the item
// meanwhile, but neither write nor delete it.
[[nodiscard]] ErrorCode OpenCopyItem(std::u16string_view path, ItemAccess access, CreationDisposition disposition,
                                     OpenOptions options, CopyItem& out);

// The same for the item `name` of the open folder `parent`, reached without
// following a link on the way (see directory_handle.h); m_Path becomes the
// item's full path.
[[nodiscard]] ErrorCode OpenCopyItemAt(const DirectoryHandle& parent, std::u16string_view name, ItemAccess access,
                                       CreationDisposition disposition, OpenOptions options, CopyItem& out);

// FILE_BASIC_INFORMATION: times in 100-ns units since 1601 (0 in a record
// that is written leaves that time as it is), and the attribute word.
// `m_Mode` carries the POSIX file mode on Linux (0 elsewhere, and 0 in a
// written record leaves the permission bits, except that clearing read-only
// makes the item writable for its owner).
struct BasicInformation {
  std::int64_t m_CreationTime = 0;
  std::int64_t m_LastAccessTime = 0;
  std::int64_t m_LastWriteTime = 0;
  std::int64_t m_ChangeTime = 0;
  std::uint32_t m_Attributes = 0;
  std::uint32_t m_Mode = 0;
  // Linux: the bits kept in `user.DOSATTRIB` (read-only, hidden, system,
  // archive). A write stores m_Attributes & m_DosAttributes there, so a bit
  // that only the permission bits gave (read-only) is not stored.
  std::uint32_t m_DosAttributes = 0;
  // Linux: the nanoseconds below the 100-ns unit (0-99) of the access and
  // write times, which a written record adds to its times, so that a record
  // read from one item and written to another gives it the times to the
  // nanosecond. 0 elsewhere, and ignored on Windows.
  std::uint32_t m_LastAccessBelowUnit = 0;
  std::uint32_t m_LastWriteBelowUnit = 0;
};
[[nodiscard]] ErrorCode QueryBasicInformation(const CopyItem& item, BasicInformation& out);
[[nodiscard]] ErrorCode SetBasicInformation(CopyItem& item, const BasicInformation& info);

// FileStreamInformation: the item's streams as listed (name as
// ":name:$TYPE", the unnamed data stream as "::$DATA", first for a file).
// On Linux a regular file has only its unnamed stream; other items none.
struct StreamEntry {
  std::u16string m_Name;
  std::uint64_t m_Size = 0;
};
// A file system without named streams (FAT, exFAT) lists a file's unnamed
// stream alone.
[[nodiscard]] ErrorCode ListStreams(const CopyItem& item, std::vector<StreamEntry>& out);
// Whether the item's file system keeps named streams (FILE_NAMED_STREAMS).
// Linux: true, as a file there has its unnamed stream alone on every side.
[[nodiscard]] bool KeepsNamedStreams(const CopyItem& item);

// The size of the item's content.
[[nodiscard]] ErrorCode FileSize(const CopyItem& item, std::uint64_t& size);
// Sets the end of file (the file pointer is left at 0).
[[nodiscard]] ErrorCode SetFileSize(CopyItem& item, std::uint64_t size);

// A read-only view of a source stream for one range copy: a file mapping on
// Windows, the descriptor itself on Linux.
class RangeSource {
 public:
  RangeSource() = default;
  RangeSource(const RangeSource&) = delete;
  RangeSource& operator=(const RangeSource&) = delete;
  ~RangeSource();

  // Copies [offset, offset + length) of the source to the same offsets of
  // `destination`; `length` is at most 16 MiB. 0, or the write's error (112
  // when the destination is full), 38 when the source ended early, 5 when a
  // view cannot be mapped.
  [[nodiscard]] ErrorCode CopyChunk(CopyItem& destination, std::uint64_t offset, std::uint64_t length);

  std::intptr_t m_Source = -1;   // the source item's native handle
  std::intptr_t m_Mapping = -1;  // Windows: the mapping
};
// CreateFileMappingW(PAGE_READONLY, maximum size `streamSize`).
[[nodiscard]] ErrorCode OpenRangeSource(const CopyItem& source, std::uint64_t streamSize, RangeSource& out);

// FSCTL_QUERY_ALLOCATED_RANGES over [0, size) (on Linux SEEK_DATA and
// SEEK_HOLE), in order.
struct ByteRange {
  std::uint64_t m_Offset = 0;
  std::uint64_t m_Length = 0;
};
[[nodiscard]] ErrorCode AllocatedRanges(const CopyItem& item, std::uint64_t size, std::vector<ByteRange>& out);
// FSCTL_SET_SPARSE (nothing to do on Linux, where holes are left unwritten).
void SetSparse(CopyItem& item);

// Extended attributes in one opaque buffer (NtQueryEaFile's list on Windows,
// our own list of `user.` and, as root, `trusted.` attributes on Linux):
// 0 with the list in the first `returned` bytes of `buffer` (none when the
// item has none or its file system keeps none), kErrInsufficientBuffer when
// the buffer is too small, or the failure's error.
[[nodiscard]] ErrorCode QueryExtendedAttributes(const CopyItem& item, std::vector<unsigned char>& buffer,
                                                std::uint32_t& returned);
// FileEaInformation: the size the list needs.
[[nodiscard]] ErrorCode ExtendedAttributesSize(const CopyItem& item, std::uint32_t& size);
// Gives the item the attributes of a list that QueryExtendedAttributes read.
[[nodiscard]] ErrorCode SetExtendedAttributes(CopyItem& item, const unsigned char* list, std::uint32_t length);

// The item's security descriptor whole (owner, group, access list and audit
// list), as an opaque record that SetSecurityObject takes back: 0, or
// kErrInsufficientBuffer with the size it needs in `needed` when `buffer` is
// too small (or null), or the failure's error (5 when access is denied).
// On Linux the descriptor is our own record of owner, group, set-id and
// sticky bits, POSIX ACLs and `security.` attributes.
[[nodiscard]] ErrorCode QuerySecurityObject(const CopyItem& item, unsigned char* buffer, std::uint32_t size,
                                            std::uint32_t& needed);
// Gives the item the whole descriptor read by QuerySecurityObject: 0, or
// the failure's error (5 when access is denied).
[[nodiscard]] ErrorCode SetSecurityObject(CopyItem& item, const unsigned char* descriptor, std::uint32_t size);

// The parts of an item's security an ordinary copy keeps, as cp -a does.
inline constexpr std::uint32_t kKeepOwner = 0x1;        // owner and group, then the set-id bits
inline constexpr std::uint32_t kKeepAccessLists = 0x2;  // the access and default ACLs
// Gives `to` the chosen parts of `from`'s security, as far as the process may
// set them: an owner or group the system refuses to give away (a user's copy
// of another user's file) stays the process's, and a set-id bit then stays
// off, as with cp -a; such a refusal is no failure. An ACL `from` lacks is
// taken from `to`, so a copy keeps none its new folder handed down. 0, or the
// failure's error. On Windows a copy takes its security from its folder
// unless the whole descriptor is copied, so nothing changes there.
[[nodiscard]] ErrorCode KeepSecurityParts(const CopyItem& from, CopyItem& to, std::uint32_t parts);

// FSCTL_GET_COMPRESSION / FSCTL_SET_COMPRESSION (on Linux FS_COMPR_FL where
// the file system has it; where it has not, both succeed and change nothing).
// Setting it succeeds without a change on a Windows volume that compresses
// no files (no FILE_FILE_COMPRESSION): compression is best effort there.
[[nodiscard]] ErrorCode GetCompression(const CopyItem& item, std::uint16_t& format);
[[nodiscard]] ErrorCode SetCompression(CopyItem& item, std::uint16_t format);

// Special files (Linux): makes `destination` a FIFO, socket or device node
// like the open source, as `cp -a` does (devices need the right to make
// them). A regular file or link at the name is replaced; an item of the same
// kind is kept. 50 where the platform has no special files.
[[nodiscard]] ErrorCode RecreateSpecialFile(const CopyItem& source, std::u16string_view destination);

// GetFileAttributesW: kInvalidAttributes when the name cannot be read.
[[nodiscard]] std::uint32_t NameAttributes(std::u16string_view path);
// SetFileAttributesW (links are not followed on Linux).
[[nodiscard]] ErrorCode SetNameAttributes(std::u16string_view path, std::uint32_t attributes);
// DeleteFileW: removes a file name (a file link as itself).
[[nodiscard]] ErrorCode DeleteFileName(std::u16string_view path);
// Deletes the file name `path` without changing the attributes its other
// hard links see: on Windows the attributes are cleared for the deletion and
// given back to another name of the file; on Linux they belong to the inode
// and the name is simply unlinked.
[[nodiscard]] ErrorCode DeleteNameKeepingLinkAttributes(std::u16string_view path);
// MoveFileW: renames within a volume, never replacing an existing name.
[[nodiscard]] ErrorCode MoveName(std::u16string_view from, std::u16string_view to);

// True when `path` is the root of a volume (GetVolumeNameForVolumeMountPointW
// succeeds on it).
[[nodiscard]] bool IsVolumeMountRoot(std::u16string_view path);

}  // namespace tnv::platform
