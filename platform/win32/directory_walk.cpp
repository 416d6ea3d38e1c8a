// The native directory listing on Windows: the directory is opened with
// NtOpenFile and listed with NtQueryDirectoryFile (FileIdBothDirectory-
// Information), so each item's identity, size, times and attributes come
// from the listing itself and no plain file is opened.
//
// The listing's buffer begins with a slot for the item handed out last: the
// offset of its record, the directory's volume serial and the item's name as
// the listing gives it (UTF-16, kept unit for unit: NTFS allows unpaired
// surrogates), NUL-terminated. The query's records follow; the first query
// takes a small area, and a directory whose first query filled more than half
// of it gets a large one.
#include "platform/directory_walk.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <vector>

#include "platform/text.h"
#include "platform/win32/path_root.h"
#include "platform/win32/reparse_data.h"
#include "platform/win32/wide.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                               PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                               ULONG Length, FILE_INFORMATION_CLASS FileInformationClass,
                                               BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                               BOOLEAN RestartScan);

namespace tnv::platform {
namespace {

constexpr std::size_t kSlotBytes = 1024;
constexpr std::size_t kFirstReadBytes = 4096;
constexpr std::size_t kLargeReadBytes = 32768 - kSlotBytes;
constexpr FILE_INFORMATION_CLASS kFileIdBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);
constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);
// The first query of a directory that has no items at all, not even "." and
// ".." (the root of a FAT volume).
constexpr NTSTATUS kStatusNoSuchFile = static_cast<NTSTATUS>(0xC000000FL);

struct Slot {
  std::uint32_t m_RecordOffset;  // from the start of the record area
  std::uint32_t m_VolumeSerial;
  char16_t m_Name[(kSlotBytes - 8) / sizeof(char16_t)];
};
static_assert(sizeof(Slot) == kSlotBytes);

HANDLE AsHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }

std::uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Opens a directory (or, with `listing` false, any item) relative to `root`
// (or by full path when `root` is null) the native way.
ErrorCode NativeOpen(HANDLE root, std::u16string_view name, bool listing, bool follow, HANDLE& out) {
  UNICODE_STRING ntName{};
  std::wstring relative;
  bool converted = false;
  if (root == nullptr) {
    if (!::RtlDosPathNameToNtPathName_U(win32::Wide(name).c_str(), &ntName, nullptr, nullptr)) return kErrPathNotFound;
    converted = true;
  } else {
    relative = win32::Wide(name);
    ntName.Buffer = relative.data();
    ntName.Length = static_cast<USHORT>(relative.size() * sizeof(wchar_t));
    ntName.MaximumLength = ntName.Length;
  }
  OBJECT_ATTRIBUTES attributes;
  // A name found in a listing is opened exactly as listed: in a folder that
  // tells case apart, "a" and "A" are two items. A full path is looked up as
  // CreateFileW looks it up, without regard to case.
  InitializeObjectAttributes(&attributes, &ntName, root == nullptr ? OBJ_CASE_INSENSITIVE : 0, root, nullptr);
  IO_STATUS_BLOCK io{};
  const ACCESS_MASK access = SYNCHRONIZE | FILE_READ_ATTRIBUTES | (listing ? FILE_LIST_DIRECTORY : 0);
  const ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT |
                        (listing ? FILE_DIRECTORY_FILE : 0) | (follow ? 0 : FILE_OPEN_REPARSE_POINT);
  const NTSTATUS status = ::NtOpenFile(&out, access, &attributes, &io,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, options);
  if (converted) ::RtlFreeUnicodeString(&ntName);
  if (!NT_SUCCESS(status)) return ::RtlNtStatusToDosError(status);
  return kErrSuccess;
}

// `tag` gets the reparse tag of a reparse point, 0 otherwise.
ErrorCode StatusOfHandle(HANDLE handle, ItemStatus& out, std::uint32_t* tag = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return ::GetLastError();
  out = ItemStatus{};
  out.m_Attributes = info.dwFileAttributes;
  if (tag != nullptr) *tag = 0;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tagInfo{};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tagInfo, sizeof(tagInfo))) {
      out.m_IsSymlink = tagInfo.ReparseTag == win32::kReparseTagSymlink;
      if (tag != nullptr) *tag = tagInfo.ReparseTag;
    }
  }
  out.m_FileId = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out.m_Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.m_LinkCount = info.nNumberOfLinks;
  out.m_CreationTime = FileTimeValue(info.ftCreationTime);
  out.m_LastAccessTime = FileTimeValue(info.ftLastAccessTime);
  out.m_LastWriteTime = FileTimeValue(info.ftLastWriteTime);
  out.m_Device = info.dwVolumeSerialNumber;
  return kErrSuccess;
}

Slot* SlotOf(unsigned char* records) { return reinterpret_cast<Slot*>(records); }

}  // namespace

std::u16string NativeNameToUtf16(NativeName name) { return std::u16string(name); }

ErrorCode DirectoryListing::Open(std::u16string_view path, bool follow) {
  Close();
  HANDLE handle = nullptr;
  if (const ErrorCode error = NativeOpen(nullptr, path, true, follow, handle)) return error;
  m_Fd = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));  // kernel handles fit in 32 bits
  Reserve(kSlotBytes + kFirstReadBytes);
  BY_HANDLE_FILE_INFORMATION info{};
  SlotOf(m_Records.get())->m_VolumeSerial = ::GetFileInformationByHandle(handle, &info) ? info.dwVolumeSerialNumber : 0;
  return kErrSuccess;
}

ErrorCode DirectoryListing::OpenAt(const DirectoryListing& parent, const NativeChar* name, bool follow) {
  Close();
  HANDLE handle = nullptr;
  if (const ErrorCode error = NativeOpen(AsHandle(parent.m_Fd), name, true, follow, handle)) return error;
  m_Fd = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
  Reserve(kSlotBytes + kFirstReadBytes);
  BY_HANDLE_FILE_INFORMATION info{};
  SlotOf(m_Records.get())->m_VolumeSerial = ::GetFileInformationByHandle(handle, &info) ? info.dwVolumeSerialNumber : 0;
  return kErrSuccess;
}

void DirectoryListing::Close() {
  if (m_Fd >= 0) ::CloseHandle(AsHandle(m_Fd));
  m_Fd = -1;
  m_Position = m_End = 0;
  m_AtEnd = false;
  m_First = true;
}

// The slot at the start is kept when the buffer grows.
void DirectoryListing::Reserve(std::size_t bytes) {
  if (m_Capacity >= bytes) return;
  auto grown = std::make_unique_for_overwrite<unsigned char[]>(bytes);
  if (m_Records) std::memcpy(grown.get(), m_Records.get(), kSlotBytes);
  m_Records = std::move(grown);
  m_Capacity = bytes;
}

bool DirectoryListing::Next(const NativeChar*& name, std::size_t& length, ErrorCode& error) {
  error = kErrSuccess;
  for (;;) {
    if (m_Position >= m_End) {
      if (m_AtEnd || m_Fd < 0) return false;
      const bool first = m_First;
      Reserve(kSlotBytes + (first || m_End <= kFirstReadBytes / 2 ? kFirstReadBytes : kLargeReadBytes));
      m_First = false;
      IO_STATUS_BLOCK io{};
      const NTSTATUS status = ::NtQueryDirectoryFile(
          AsHandle(m_Fd), nullptr, nullptr, nullptr, &io, m_Records.get() + kSlotBytes,
          static_cast<ULONG>(m_Capacity - kSlotBytes), kFileIdBothDirectoryInformation, FALSE, nullptr,
          first ? TRUE : FALSE);
      if (status == kStatusNoMoreFiles || (first && status == kStatusNoSuchFile)) {
        m_AtEnd = true;
        return false;
      }
      if (!NT_SUCCESS(status)) {
        error = ::RtlNtStatusToDosError(status);
        m_AtEnd = true;
        return false;
      }
      m_Position = 0;
      m_End = io.Information;
      if (m_End == 0) {
        m_AtEnd = true;
        return false;
      }
    }
    unsigned char* area = m_Records.get() + kSlotBytes;
    const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(area + m_Position);
    const std::size_t here = m_Position;
    m_Position = record->NextEntryOffset == 0 ? m_End : m_Position + record->NextEntryOffset;
    const std::u16string_view unitName(reinterpret_cast<const char16_t*>(record->FileName),
                                       record->FileNameLength / sizeof(char16_t));
    if (unitName == u"." || unitName == u"..") continue;
    Slot* slot = SlotOf(m_Records.get());
    if (unitName.size() >= std::size(slot->m_Name)) {
      error = kErrFilenameExcedRange;
      return false;
    }
    std::memcpy(slot->m_Name, unitName.data(), unitName.size() * sizeof(char16_t));
    slot->m_Name[unitName.size()] = 0;
    slot->m_RecordOffset = static_cast<std::uint32_t>(here);
    name = slot->m_Name;
    length = unitName.size();
    return true;
  }
}

ErrorCode DirectoryListing::Status(const NativeChar* name, ItemStatus& out) const {
  const Slot* slot = m_Records ? reinterpret_cast<const Slot*>(m_Records.get()) : nullptr;
  if (slot == nullptr || name != slot->m_Name) return StatusByOpening(name, false, out);
  // The item handed out last: everything comes from its listing record.
  const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(m_Records.get() + kSlotBytes +
                                                                             slot->m_RecordOffset);
  out = ItemStatus{};
  out.m_Attributes = record->FileAttributes;
  // For a reparse point the listing's EA size field holds the reparse tag.
  out.m_IsSymlink = (record->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                    record->EaSize == win32::kReparseTagSymlink;
  out.m_FileId = static_cast<std::uint64_t>(record->FileId.QuadPart);
  out.m_Size = static_cast<std::uint64_t>(record->EndOfFile.QuadPart);
  out.m_LinkCount = 0;  // not part of a listing; the walk's native form does without it
  out.m_CreationTime = static_cast<std::uint64_t>(record->CreationTime.QuadPart);
  out.m_LastAccessTime = static_cast<std::uint64_t>(record->LastAccessTime.QuadPart);
  out.m_LastWriteTime = static_cast<std::uint64_t>(record->LastWriteTime.QuadPart);
  out.m_Device = slot->m_VolumeSerial;
  return kErrSuccess;
}

ErrorCode DirectoryListing::StatusByOpening(const NativeChar* name, bool follow, ItemStatus& out) const {
  HANDLE handle = nullptr;
  if (const ErrorCode error = NativeOpen(AsHandle(m_Fd), name, false, follow, handle)) return error;
  win32::UniqueHandle item(handle);
  return StatusOfHandle(item.Get(), out);
}

ErrorCode StatusOfPath(std::u16string_view path, bool follow, ItemStatus& out) {
  win32::UniqueHandle item(::CreateFileW(win32::Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                         nullptr));
  if (!item.Valid()) return ::GetLastError();
  std::uint32_t tag = 0;
  if (const ErrorCode error = StatusOfHandle(item.Get(), out, &tag)) return error;
  // A volume mount point (not a junction, which has the same tag): the
  // volume's name can be read through it.
  if (!follow && tag == win32::kReparseTagMountPoint) {
    std::wstring withSeparator = win32::Wide(path);
    if (withSeparator.empty() || withSeparator.back() != L'\\') withSeparator.push_back(L'\\');
    wchar_t volume[64];
    out.m_IsMountRoot = ::GetVolumeNameForVolumeMountPointW(withSeparator.c_str(), volume, 64) != FALSE;
  }
  return kErrSuccess;
}

ErrorCode ReadSymlinkText(std::u16string_view path, std::u16string& text) {
  win32::UniqueHandle item(::CreateFileW(win32::Wide(path).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!item.Valid()) return ::GetLastError();
  std::vector<unsigned char> buffer(win32::kReparseReadBufferBytes);
  DWORD got = 0;
  if (!::DeviceIoControl(item.Get(), win32::kFsctlGetReparsePoint, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &got, nullptr))
    return ::GetLastError();
  auto le16 = [&](std::size_t at) { return static_cast<std::size_t>(buffer[at] | (buffer[at + 1] << 8)); };
  const std::uint32_t tag = static_cast<std::uint32_t>(le16(0) | (le16(2) << 16));
  std::size_t base;
  std::size_t offset;
  std::size_t length;
  if (tag == win32::kReparseTagSymlink) {  // the print name, as the user gave it
    base = win32::kSymlinkPathBufferOffset;
    offset = le16(12);
    length = le16(14);
  } else if (tag == win32::kReparseTagMountPoint) {  // the stored (substitute) name
    base = win32::kMountPointPathBufferOffset;
    offset = le16(8);
    length = le16(10);
  } else {
    return kErrNotAReparsePoint;
  }
  if (base + offset + length > got) return kErrInvalidData;
  text.assign(reinterpret_cast<const char16_t*>(buffer.data() + base + offset), length / sizeof(char16_t));
  return kErrSuccess;
}

ErrorCode AbsolutePath(std::u16string_view path, std::u16string& out) {
  const std::wstring wide = win32::Wide(path);
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD n;
  for (;;) {
    n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return ::GetLastError();
    if (n < buffer.size()) break;
    buffer.resize(n + 1);
  }
  out = win32::FromWide(buffer.data(), n);
  // No trailing separator, except the one of a root ("C:\", "\\server\share\",
  // "\\?\Volume{GUID}\").
  const std::size_t root = win32::RootLength(out);
  while (out.size() > root && out.back() == u'\\') out.pop_back();
  return kErrSuccess;
}

}  // namespace tnv::platform
