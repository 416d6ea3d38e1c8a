#include "engine/model/text_arena.h"

#include <algorithm>
#include <new>

#include "engine/model/entry_text.h"

namespace tnv {
namespace {
// Blocks grow from 2 Ki units (4 KiB) to 128 Ki units (256 KiB): a small job
// stays small, a large walk makes few allocations. A text longer than a block
// gets a block of its own size.
constexpr std::size_t kFirstBlock = 2048;
constexpr std::size_t kLargestBlock = 131072;
}  // namespace

char16_t* TextArena::Copy(std::u16string_view text) {
  if (text.empty()) return nullptr;
  if (text.size() > EntryText::kMaxLength) throw std::bad_alloc();
  // An even number of units keeps every block 4-byte aligned, as the
  // handles' tag bit needs.
  const std::size_t units = (EntryText::BlockUnits(text.size()) + 1) & ~std::size_t{1};
  if (units > m_Left) {
    const std::size_t grown = m_Blocks.empty() ? kFirstBlock : std::min(m_Blocks.back().m_Size * 2, kLargestBlock);
    const std::size_t size = std::max(grown, units);
    m_Blocks.reserve(m_Blocks.size() + 1);  // so that push_back cannot throw after the allocation
    Block block;
    const std::size_t next = std::min(size * 2, kLargestBlock);
    block.m_Memory = m_Ahead.Take(size * sizeof(char16_t), next * sizeof(char16_t));
    block.m_Size = size;
    m_Next = reinterpret_cast<char16_t*>(block.m_Memory.get());
    m_Left = size;
    m_Capacity += size;
    m_Blocks.push_back(std::move(block));
  }
  char16_t* placed = EntryText::Place(m_Next, text, true);
  m_Next += units;
  m_Left -= units;
  return placed;
}

void TextArena::Release() noexcept {
  m_Blocks.clear();
  m_Next = nullptr;
  m_Left = 0;
  m_Capacity = 0;
}

}  // namespace tnv
