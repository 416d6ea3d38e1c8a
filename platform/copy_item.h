// The operations of the content copier on one open item (a file, a
// directory, a link itself, or a special file). The copier's algorithm lives
// in the engine; these are its only contact with the system.
//
// Opens take the Win32 access mask, disposition and flags that the copier
// names, so that both backends see the same request. On Linux:
//  - nothing is ever written through a symbolic link or junction: a write
//    open without kFlagOpenReparsePoint replaces a link at the name by a new
//    file, and with it the link itself is opened (O_PATH);
//  - special files (FIFO, socket, device) are opened without I/O (O_PATH),
//    so that no open or copy can block on them;
//  - attributes are the file's type, the `user.DOSATTRIB` bits and the
//    read-only bit for a file whose owner (the caller) may not write it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace tnv::platform {

class DirectoryHandle;

// Access rights (Win32 values).
inline constexpr std::uint32_t kAccessGenericRead = 0x80000000;
inline constexpr std::uint32_t kAccessGenericWrite = 0x40000000;
inline constexpr std::uint32_t kAccessSystemSecurity = 0x01000000;
inline constexpr std::uint32_t kAccessSynchronize = 0x00100000;
inline constexpr std::uint32_t kAccessWriteOwner = 0x00080000;
inline constexpr std::uint32_t kAccessWriteDac = 0x00040000;
inline constexpr std::uint32_t kAccessReadControl = 0x00020000;
inline constexpr std::uint32_t kAccessWriteAttributes = 0x00000100;
inline constexpr std::uint32_t kAccessReadAttributes = 0x00000080;
inline constexpr std::uint32_t kAccessReadEa = 0x00000008;
inline constexpr std::uint32_t kAccessWriteData = 0x00000002;
inline constexpr std::uint32_t kAccessReadData = 0x00000001;

// Dispositions (Win32 values).
inline constexpr std::uint32_t kCreateAlways = 2;
inline constexpr std::uint32_t kOpenExisting = 3;
inline constexpr std::uint32_t kOpenAlways = 4;

// Open flags (Win32 values).
inline constexpr std::uint32_t kFlagBackupSemantics = 0x02000000;
inline constexpr std::uint32_t kFlagOpenReparsePoint = 0x00200000;

// Attribute bits the copier looks at (Win32 values).
inline constexpr std::uint32_t kAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kAttributeHidden = 0x2;
inline constexpr std::uint32_t kAttributeSystem = 0x4;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;
inline constexpr std::uint32_t kAttributeNormal = 0x80;
inline constexpr std::uint32_t kAttributeSparse = 0x200;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kAttributeCompressed = 0x800;
inline constexpr std::uint32_t kAttributeEncrypted = 0x4000;
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFF;

// Native statuses the copier tests for.
inline constexpr std::uint32_t kStatusSuccess = 0;
inline constexpr std::uint32_t kStatusBufferTooSmall = 0xC0000023;
inline constexpr std::uint32_t kStatusNoMemory = 0xC0000017;
inline constexpr std::uint32_t kStatusAccessDenied = 0xC0000022;
inline constexpr std::uint32_t kStatusNotSupported = 0xC00000BB;
constexpr bool NtSuccess(std::uint32_t status) { return static_cast<std::int32_t>(status) >= 0; }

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
  // What the open left as last error on success: 183 when an OPEN_ALWAYS or
  // CREATE_ALWAYS open found the item existing, 0 otherwise.
  ErrorCode m_OpenNote = kErrSuccess;
  std::u16string m_Path;  // the path it was opened by
  // Linux: opened without I/O (O_PATH): attributes only, a link itself, or a
  // special file.
  bool m_PathOnly = false;
  std::uint32_t m_Mode = 0;  // Linux: the file mode found at the open
  std::uint64_t m_Size = 0;  // the size found at the open
  bool m_Created = false;    // Linux: this open made the file
  // Linux: the folder an item opened relative to a folder handle lies in (a
  // descriptor of its own), through which the calls that reach a link by its
  // name go; kInvalid for an item opened by path.
  std::intptr_t m_Parent = kInvalid;
};

// CreateFileW with share mode FILE_SHARE_READ and no security attributes.
[[nodiscard]] ErrorCode OpenCopyItem(std::u16string_view path, std::uint32_t access, std::uint32_t disposition,
                                     std::uint32_t flags, CopyItem& out);

// The same for the item `name` of the open folder `parent`, reached without
// following a link on the way (see directory_handle.h); m_Path becomes the
// item's full path.
[[nodiscard]] ErrorCode OpenCopyItemAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t access,
                                       std::uint32_t disposition, std::uint32_t flags, CopyItem& out);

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
[[nodiscard]] ErrorCode ListStreams(const CopyItem& item, std::vector<StreamEntry>& out);

// GetFileSizeEx.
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
// our own list of `user.` and, as root, `trusted.` attributes on Linux).
enum class EaStatus {
  Success,   // `returned` bytes of the buffer hold the list (0: none)
  NoEas,     // the item has none, or its file system keeps none
  Overflow,  // the buffer is too small
  Failed,    // anything else
};
[[nodiscard]] EaStatus QueryExtendedAttributes(const CopyItem& item, std::vector<unsigned char>& buffer,
                                               std::uint32_t& returned);
// FileEaInformation: the size the list needs.
[[nodiscard]] ErrorCode ExtendedAttributesSize(const CopyItem& item, std::uint32_t& size);
// NtSetEaFile.
[[nodiscard]] ErrorCode SetExtendedAttributes(CopyItem& item, const unsigned char* list, std::uint32_t length);

// NtQuerySecurityObject with owner, group, DACL and SACL (0xF): a native
// status; kStatusBufferTooSmall with `needed` when the buffer is too small.
// On Linux the descriptor is our own record of owner, group, set-id and
// sticky bits, POSIX ACLs and `security.` attributes.
[[nodiscard]] std::uint32_t QuerySecurityObject(const CopyItem& item, unsigned char* buffer, std::uint32_t size,
                                                std::uint32_t& needed);
// NtSetSecurityObject (0xF): a native status.
[[nodiscard]] std::uint32_t SetSecurityObject(CopyItem& item, const unsigned char* descriptor, std::uint32_t size);

// FSCTL_GET_COMPRESSION / FSCTL_SET_COMPRESSION (on Linux FS_COMPR_FL where
// the file system has it; where it has not, both succeed and change nothing).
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
