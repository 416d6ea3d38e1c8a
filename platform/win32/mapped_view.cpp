/*
 * Maps files read-only in three steps: open the file and learn its size, create a mapping of that
 * size, then map views of ranges within it. A view either unmaps itself or belongs to a ViewBatch,
 * which records the address and unmaps its views together in ReleaseAll. The flag m_InBatch
 * decides which of the two does it, so that no address is unmapped twice.
 */
#include "platform/mapped_view.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

HANDLE AsHandle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

ErrorCode FileMapping::Close() {
  if (m_Native == kInvalid) return kErrSuccess;
  HANDLE section = AsHandle(m_Native);
  // Cleared before the handle is closed, so a second Close does nothing even if this one fails.
  // Views already mapped stay usable, as Windows keeps the section alive for them.
  m_Native = kInvalid;
  m_Size = 0;
  if (!::CloseHandle(section)) return ::GetLastError();
  return kErrSuccess;
}

ErrorCode MappedView::Unmap() {
  if (m_Base == nullptr) return kErrSuccess;
  const void* base = m_Base;
  const bool inBatch = m_InBatch;
  m_Base = nullptr;
  m_Length = 0;
  m_InBatch = false;
  if (inBatch) return kErrSuccess;  // the batch unmaps it
  if (!::UnmapViewOfFile(base)) return ::GetLastError();
  return kErrSuccess;
}

ErrorCode OpenFileForMapping(std::u16string_view path, FileHandle& out, std::uint64_t& size) {
  HANDLE file = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  FileHandle handle(reinterpret_cast<std::intptr_t>(file));
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(file, &value)) return ::GetLastError();
  // The caller's size and handle are set only once both the open and the size query have
  // succeeded.
  size = static_cast<std::uint64_t>(value.QuadPart);
  out = std::move(handle);
  return kErrSuccess;
}

ErrorCode CreateReadOnlyMapping(const FileHandle& file, std::uint64_t size, FileMapping& out) {
  (void)out.Close();  // the old mapping is given up either way
  if (!file.IsOpen()) return ERROR_INVALID_HANDLE;
  // An empty file fails here with ERROR_FILE_INVALID.
  HANDLE section = ::CreateFileMappingW(AsHandle(file.Native()), nullptr, PAGE_READONLY,
                                        static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
  if (section == nullptr) return ::GetLastError();
  out.m_Native = reinterpret_cast<std::intptr_t>(section);
  out.m_Size = size;
  return kErrSuccess;
}

ErrorCode MapReadOnlyView(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length, MappedView& out) {
  (void)out.Unmap();  // the old view is given up either way
  if (!mapping.IsOpen()) return ERROR_INVALID_HANDLE;
  // Subtracting avoids the overflow that offset + length could have: with a size of 100 and an
  // offset of 80, a length of 30 exceeds the 20 left and is refused. A length of 0 is refused
  // because Windows would take it as "to the end of the mapping".
  if (length == 0 || offset > mapping.Size() || length > mapping.Size() - offset) return ERROR_ACCESS_DENIED;
  if (length > static_cast<std::uint64_t>(SIZE_MAX)) return ERROR_NOT_ENOUGH_MEMORY;
  // Windows wants the offset to be a multiple of the allocation granularity and fails the call
  // otherwise.
  void* base = ::MapViewOfFileEx(AsHandle(mapping.Native()), FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                                 static_cast<DWORD>(offset), static_cast<SIZE_T>(length), nullptr);
  if (base == nullptr) return ::GetLastError();
  out.m_Base = static_cast<const unsigned char*>(base);
  out.m_Length = static_cast<std::size_t>(length);
  return kErrSuccess;
}

void FillView(const MappedView& view) {
  (void)view;  // Windows reads a view's pages in clusters as they are touched
}

ErrorCode ViewBatch::Map(const FileMapping& mapping, std::uint64_t offset, std::uint64_t length, bool fill,
                         MappedView& out) {
  (void)fill;  // Windows reads a view's pages in clusters as they are touched
  MappedView view;
  const ErrorCode error = MapReadOnlyView(mapping, offset, length, view);
  if (error != kErrSuccess) {
    (void)out.Unmap();  // the old view is given up either way
    return error;
  }
  m_Regions.push_back(Region{const_cast<unsigned char*>(view.m_Base), view.m_Length, view.m_Length});
  m_Held += view.m_Length;
  // From here on Unmap on this view only forgets the address; the region recorded above is what
  // gets unmapped.
  view.m_InBatch = true;
  out = std::move(view);
  return kErrSuccess;
}

void ViewBatch::Fill(const MappedView& view) { FillView(view); }

// Views handed out by Map point to unmapped memory after this, so they must no longer be read. A
// failure does not stop the loop: the remaining regions are still tried, and the first error is
// returned.
ErrorCode ViewBatch::ReleaseAll() {
  ErrorCode result = kErrSuccess;
  for (const Region& region : m_Regions)
    if (!::UnmapViewOfFile(region.m_Base) && result == kErrSuccess) result = ::GetLastError();
  m_Regions.clear();
  m_Held = 0;
  return result;
}

}  // namespace tnv::platform
