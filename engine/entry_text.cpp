#include "engine/entry_text.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tnv {

// Block layout: two units holding the 32-bit length (low half first), the
// text, a NUL. The handle points at the text.
char16_t* EntryText::Allocate(std::u16string_view text) {
  if (text.empty()) return nullptr;
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - 3u) throw std::bad_alloc();
  const auto length = static_cast<std::uint32_t>(text.size());
  char16_t* block = new char16_t[text.size() + 3];
  block[0] = static_cast<char16_t>(length & 0xFFFF);
  block[1] = static_cast<char16_t>(length >> 16);
  std::copy(text.begin(), text.end(), block + 2);
  block[2 + text.size()] = u'\0';
  return block + 2;
}

void EntryText::Free(char16_t* units) noexcept {
  if (units != nullptr) delete[] (units - 2);
}

}  // namespace tnv
