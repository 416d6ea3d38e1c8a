// The MD5 message digest (RFC 1321): the content digests of duplicate merging
// and the serial numbers of network shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tnv {

class MD5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  MD5() { Init(); }

  // Starts a new digest (initial state 0x67452301, 0xEFCDAB89, 0x98BADCFE,
  // 0x10325476).
  void Init();
  // Adds `length` bytes; any 64-bit length, fed to the block function in
  // pieces of at most 0xFFFFFF00 bytes so that no 32-bit counter can wrap.
  void Update(const void* data, std::uint64_t length);
  // Pads, gives the 16-byte digest and starts a new digest.
  Digest Final();

  // The digest of one piece of memory.
  static Digest Of(const void* data, std::uint64_t length);

 private:
  void Transform(const std::uint8_t block[64]);

  std::uint32_t m_State[4] = {};
  std::uint64_t m_Length = 0;  // bytes added so far (the bit count is this times 8, modulo 2^64)
  std::uint8_t m_Buffer[64] = {};
};

}  // namespace tnv
