#include "engine/model/file_info_container.h"

#include <algorithm>
#include <bit>

#include "platform/address_space.h"

namespace tnv {
namespace {

constexpr std::size_t kInitialScratch = 40;

// Room for `more` elements: exactly that for an empty list, at least double
// otherwise, so that repeated walks into one container stay linear.
template <typename T>
void ReserveFor(std::vector<T>& list, std::size_t more) {
  const std::size_t needed = list.size() + more;
  if (needed > list.capacity()) list.reserve(std::max(needed, list.empty() ? 0 : 2 * list.capacity()));
}

}  // namespace

FileInfoContainer::FileInfoContainer(PathStyle style, VolumeQuery* volumes)
    : m_Anchors(style), m_SerialCache(style, volumes), m_Scratch(kInitialScratch) {
  const platform::AddressSpace space = platform::QueryAddressSpace();
  m_MapGranularity = space.m_AllocationGranularity;
  m_MapLimit = (space.m_MinimumApplicationAddress + space.m_MaximumApplicationAddress) / 2 + 1;
  m_ProcessorCount = space.m_ProcessorCount;
  // Duplicate merging maps pieces that double from one granule up to about
  // m_MapLimit; m_MapShift counts the doublings. The quotient is kept in 64
  // bits: with 4 KiB pages it does not fit 32, and cutting it would end the
  // doubling far too early and leave a gap before the first piece of size
  // m_MapLimit.
  const std::uint64_t b = m_MapGranularity != 0 ? (m_MapLimit / m_MapGranularity) >> 1 : 0;
  m_MapShift = static_cast<std::int32_t>(std::bit_width(b)) + 3;
}

FileInfoContainer::~FileInfoContainer() { Clear(); }

int FileInfoContainer::Clear() {
  m_PathIndex.clear();
  m_PathSlots.clear();
  m_PathSlots.shrink_to_fit();
  m_Entries.clear();
  m_FillOrder.clear();
  m_Roots.clear();
  m_UnlistedFolders.clear();
  m_Pool.Release();  // every entry once, with its texts and mapped view
  m_Scratch.clear();
  m_Scratch.shrink_to_fit();
  m_OuterPatterns.clear();
  m_OuterPatternText.clear();
  m_LinkStart = m_ForeignStart = m_DirStart = 0;
  return 0;
}

void FileInfoContainer::AddEntry(FileInfo* entry) {
  m_Entries.push_back(entry);
  m_PathIndex.push_back(PathIndexEntry{entry->m_Path.CStr(), entry});
}

void FileInfoContainer::AddRoot(FileInfo* entry) {
  m_Roots.push_back(entry);
  m_PathIndex.push_back(PathIndexEntry{entry->m_Path.CStr(), entry});
}

void FileInfoContainer::AddEntriesFrom(std::size_t first, const std::vector<FileInfo*>& roots) {
  // The walk has ended: the blocks prepared for more of its entries go.
  m_Pool.Settle();
  const std::size_t made = m_Pool.Count() > first ? m_Pool.Count() - first : 0;
  ReserveFor(m_Entries, made - std::min(made, roots.size()));
  ReserveFor(m_Roots, roots.size());
  ReserveFor(m_PathIndex, made);
  auto nextRoot = roots.begin();
  m_Pool.ForEachFrom(first, [&](FileInfo* entry) {
    if (nextRoot != roots.end() && *nextRoot == entry) {
      ++nextRoot;
      AddRoot(entry);
    } else {
      AddEntry(entry);
    }
  });
}

}  // namespace tnv
