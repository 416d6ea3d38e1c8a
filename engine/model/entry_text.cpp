/*
 * Builds and frees the length-prefixed blocks behind text handles; the arena bit written into the
 * header at creation later decides whether Free deletes the block.
 */
#include "engine/model/entry_text.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tnv {

char16_t* EntryText::Place(char16_t* block, std::u16string_view text, bool inArena) noexcept {
  const auto length = static_cast<std::uint32_t>(text.size());
  // 70000 units (0x11170) are stored as 0x1170, then 1, or 0x8001 in an arena.
  block[0] = static_cast<char16_t>(length & 0xFFFF);
  block[1] = static_cast<char16_t>((length >> 16) | (inArena ? kArenaBit : 0));
  std::copy(text.begin(), text.end(), block + 2);
  block[2 + text.size()] = u'\0';
  return block + 2;
}

char16_t* EntryText::Allocate(std::u16string_view text) {
  if (text.empty()) return nullptr;
  // A greater length would spill into the arena bit, and Free would then leak the heap block.
  if (text.size() > kMaxLength) throw std::bad_alloc();
  return Place(new char16_t[BlockUnits(text.size())], text, false);
}

void EntryText::Free(char16_t* units) noexcept {
  // The handle lies two units past what new[] returned, so delete[] gets the block's start.
  if (units != nullptr && (units[-1] & kArenaBit) == 0) delete[] (units - 2);
}

}  // namespace tnv
