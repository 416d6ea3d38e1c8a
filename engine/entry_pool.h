// The storage of a container's entries: blocks of FileInfo records that are
// handed out one at a time and destroyed all together. The entry lists of the
// container (m_Entries, m_FillOrder, m_Roots) only point into it, so however
// the lists are reordered, copied or shortened, every entry is destroyed
// exactly once, and an entry costs no allocation of its own.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/file_info.h"

namespace tnv {

class EntryPool {
 public:
  EntryPool() = default;
  ~EntryPool() { Release(); }
  EntryPool(const EntryPool&) = delete;
  EntryPool& operator=(const EntryPool&) = delete;

  // A new entry with every field zero or none. Stays valid until Release.
  FileInfo* New();
  // Destroys every entry handed out (its strings and mapped view with it) and
  // frees the blocks.
  void Release() noexcept;
  std::size_t Count() const { return m_Count; }

 private:
  struct Block {
    FileInfo* m_First = nullptr;
    std::size_t m_Capacity = 0;
    std::size_t m_Used = 0;
  };

  std::vector<Block> m_Blocks;
  std::size_t m_Count = 0;
};

}  // namespace tnv
