// Storage for the texts of many entries at once: EntryText blocks placed one
// after the other in large blocks, freed all together. A walk of a million
// items makes a few dozen allocations for its paths instead of a million, and
// the paths lie in the order the walk found them.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/model/block_ahead.h"

namespace tnv {

class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // An EntryText block holding `text` (null for an empty text), valid until
  // Release. EntryText::Free leaves it alone.
  char16_t* Copy(std::u16string_view text);
  // Frees every block; the handles into them must be gone.
  void Release() noexcept;
  // Lets a block prepared ahead go (BlockAhead::Settle).
  void Settle() { m_Ahead.Settle(); }
  // Units held in blocks (used or not).
  std::size_t CapacityUnits() const { return m_Capacity; }

 private:
  struct Block {
    std::unique_ptr<std::byte[]> m_Memory;
    std::size_t m_Size = 0;  // in units
  };

  std::vector<Block> m_Blocks;
  BlockAhead m_Ahead;
  char16_t* m_Next = nullptr;  // free room of the last block
  std::size_t m_Left = 0;
  std::size_t m_Capacity = 0;
};

}  // namespace tnv
