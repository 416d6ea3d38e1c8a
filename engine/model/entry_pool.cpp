#include "engine/model/entry_pool.h"

#include <algorithm>
#include <memory>
#include <new>

namespace tnv {
namespace {
// Blocks grow from 256 entries (20 KiB) to 16 Ki entries (1.25 MiB): a small
// job stays small, a walk of millions of items makes few allocations, and
// the block prepared ahead (BlockAhead) that the walk's end leaves unused is
// not large.
constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kLargestBlock = 16384;
}  // namespace

FileInfo* EntryPool::New() {
  if (m_Blocks.empty() || m_Blocks.back().m_Used == m_Blocks.back().m_Capacity) {
    const std::size_t capacity =
        m_Blocks.empty() ? kFirstBlock : std::min(m_Blocks.back().m_Capacity * 2, kLargestBlock);
    m_Blocks.reserve(m_Blocks.size() + 1);  // so that push_back cannot throw after the allocation
    Block block;
    block.m_Memory = m_Ahead.Take(capacity * sizeof(FileInfo), std::min(capacity * 2, kLargestBlock) * sizeof(FileInfo));
    block.m_First = reinterpret_cast<FileInfo*>(block.m_Memory.get());
    block.m_Capacity = capacity;
    m_Blocks.push_back(std::move(block));
  }
  Block& block = m_Blocks.back();
  FileInfo* entry = ::new (static_cast<void*>(block.m_First + block.m_Used)) FileInfo();
  ++block.m_Used;
  ++m_Count;
  return entry;
}

void EntryPool::Release() noexcept {
  for (Block& block : m_Blocks) {
    for (std::size_t i = 0; i < block.m_Used; ++i) block.m_First[i].~FileInfo();
  }
  m_Blocks.clear();
  m_Count = 0;
  m_Texts.Release();  // after the entries: their paths may point into it
}

}  // namespace tnv
