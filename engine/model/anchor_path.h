// One anchor: a source root of an operation with its destination root, as
// the job gives it.
#pragma once

#include <cstdint>
#include <string>

namespace tnv {

// m_Type values the engine itself tests or makes.
inline constexpr std::uint32_t kAnchorTypeNetwork = 4;       // the source lies on a network drive
inline constexpr std::uint32_t kAnchorTypeServerAlias = 10;  // added by ResolveShares
// m_Item: the walk skips the anchor.
inline constexpr std::uint32_t kAnchorItemSkip = 128;
// m_State bits.
inline constexpr std::uint32_t kAnchorStateCreated = 0x1;  // the copy created the destination root
inline constexpr std::uint32_t kAnchorStateNoWalk = 0x2;

struct AnchorPath {
  std::u16string m_Source;       // the source root (long form on Windows)
  std::u16string m_Destination;  // the destination root
  std::uint32_t m_Type = 0;
  std::uint32_t m_Item = 0;
  std::uint32_t m_State = 0;

  friend bool operator==(const AnchorPath&, const AnchorPath&) = default;
};

}  // namespace tnv
