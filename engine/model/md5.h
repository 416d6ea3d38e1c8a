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
  // The most digests that UpdateLanes computes side by side.
  static constexpr std::size_t kLanes = 4;
  // digests[i]->Update(data[i], length) for each of `count` digests (at most
  // kLanes) at once: when they have all taken as many bytes so far, about
  // as fast on one processor as a single Update.
  static void UpdateLanes(MD5* const digests[], const void* const data[], std::size_t count, std::uint64_t length);
  // Pads, gives the 16-byte digest and starts a new digest.
  Digest Final();

  // The digest of one piece of memory.
  static Digest Of(const void* data, std::uint64_t length);

 private:
  void Transform(const std::uint8_t block[64]);
  // One block each of two or four digests (states and blocks in step).
  static void TransformTwo(std::uint32_t* const states[], const std::uint8_t* const blocks[]);
  static void TransformFour(std::uint32_t* const states[], const std::uint8_t* const blocks[]);

  std::uint32_t m_State[4] = {};
  std::uint64_t m_Length = 0;  // bytes added so far (the bit count is this times 8, modulo 2^64)
  std::uint8_t m_Buffer[64] = {};
};

}  // namespace tnv
