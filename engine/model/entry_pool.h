// The storage of a container's entries: blocks of FileInfo records that are
// handed out one at a time and destroyed all together. The entry lists of the
// container (m_Entries, m_FillOrder, m_Roots) only point into it, so however
// the lists are reordered, copied or shortened, every entry is destroyed
// exactly once, and an entry costs no allocation of its own. The pool also
// keeps the texts that entries are given with NewText, which it frees after
// the entries.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/model/block_ahead.h"
#include "engine/model/file_info.h"
#include "engine/model/text_arena.h"

namespace tnv {

class EntryPool {
 public:
  EntryPool() = default;
  ~EntryPool() { Release(); }
  EntryPool(const EntryPool&) = delete;
  EntryPool& operator=(const EntryPool&) = delete;

  // A new entry with every field zero or none. Stays valid until Release.
  FileInfo* New();
  // A text block for an entry of this pool (EntryText::Adopt), valid until
  // Release; null for an empty text.
  char16_t* NewText(std::u16string_view text) { return m_Texts.Copy(text); }
  // Destroys every entry handed out (its strings and mapped view with it),
  // then frees the blocks and the texts.
  void Release() noexcept;
  // Lets the blocks prepared ahead go (BlockAhead::Settle): a walk has ended.
  void Settle() {
    m_Ahead.Settle();
    m_Texts.Settle();
  }
  std::size_t Count() const { return m_Count; }
  // Calls `visit` with every entry from the `first`-th handed out on, in the
  // order they were handed out.
  template <typename Visit>
  void ForEachFrom(std::size_t first, Visit&& visit) const {
    std::size_t skipped = 0;
    for (const Block& block : m_Blocks) {
      if (skipped + block.m_Used <= first) {
        skipped += block.m_Used;
        continue;
      }
      for (std::size_t i = first > skipped ? first - skipped : 0; i < block.m_Used; ++i) visit(block.m_First + i);
      skipped += block.m_Used;
    }
  }

 private:
  struct Block {
    std::unique_ptr<std::byte[]> m_Memory;
    FileInfo* m_First = nullptr;
    std::size_t m_Capacity = 0;
    std::size_t m_Used = 0;
  };

  std::vector<Block> m_Blocks;
  BlockAhead m_Ahead;
  std::size_t m_Count = 0;
  TextArena m_Texts;
};

}  // namespace tnv
