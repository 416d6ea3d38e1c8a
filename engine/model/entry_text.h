// An owned, NUL-terminated UTF-16 text in one heap block with its length in
// front. An entry holds two texts (its path and its link target) and a
// container holds millions of entries, so the handle is a single pointer:
// std::u16string would cost 32 bytes in the entry and, past seven units, a
// heap block besides. An empty text owns nothing.
//
// The block may also live in a TextArena (the walk puts every path there):
// the header marks it, Free leaves it alone, and the arena frees it with all
// the others. A handle holding such a block must not outlive its arena; the
// entries that hold them are destroyed before their pool releases the arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tnv {

class EntryText {
 public:
  EntryText() = default;
  explicit EntryText(std::u16string_view text) : m_Units(Allocate(text)) {}
  ~EntryText() { Free(m_Units); }
  EntryText(EntryText&& other) noexcept : m_Units(std::exchange(other.m_Units, nullptr)) {}
  EntryText& operator=(EntryText&& other) noexcept {
    if (this != &other) {
      Free(m_Units);
      m_Units = std::exchange(other.m_Units, nullptr);
    }
    return *this;
  }
  EntryText(const EntryText&) = delete;
  EntryText& operator=(const EntryText&) = delete;

  void Assign(std::u16string_view text) { *this = EntryText(text); }
  // Takes a block from Allocate or from a TextArena (null for none) in place
  // of the text held.
  void Adopt(char16_t* units) noexcept {
    Free(m_Units);
    m_Units = units;
  }
  void Reset() { *this = EntryText(); }

  std::u16string_view View() const { return ViewOf(m_Units); }
  // NUL-terminated; never null (an empty text gives u"").
  const char16_t* CStr() const { return m_Units ? m_Units : u""; }
  std::size_t Size() const { return View().size(); }
  bool Empty() const { return m_Units == nullptr; }

  // The block functions, for a slot that holds a text or something else.
  // Block layout: two units holding the length (low half first; the top bit
  // of the second marks an arena block), the text, a NUL. The handle points
  // at the text. Allocate gives null for an empty text; the pointer it gives
  // is at least 4-byte aligned, so its lowest bit is free for a tag.
  static char16_t* Allocate(std::u16string_view text);
  // Frees a block from Allocate; leaves an arena block and null alone.
  static void Free(char16_t* units) noexcept;
  static std::u16string_view ViewOf(const char16_t* units) {
    if (units == nullptr) return {};
    const std::uint32_t length =
        static_cast<std::uint32_t>(units[-2]) | (static_cast<std::uint32_t>(units[-1] & kLengthHighMask) << 16);
    return {units, length};
  }
  // Writes a block for `text` at `block`, which has room for BlockUnits.
  // Gives the handle's pointer.
  static char16_t* Place(char16_t* block, std::u16string_view text, bool inArena) noexcept;
  static constexpr std::size_t BlockUnits(std::size_t length) { return length + 3; }
  // Longest text a block can hold.
  static constexpr std::size_t kMaxLength = 0x7FFFFFFF;

 private:
  static constexpr char16_t kArenaBit = 0x8000;
  static constexpr char16_t kLengthHighMask = 0x7FFF;

  char16_t* m_Units = nullptr;
};

}  // namespace tnv
