/*
 * Computes MD5 digests (RFC 1321) of data fed in pieces of any size. Update hands whole 64-byte
 * blocks to Transform, which folds them into m_State, and keeps the remainder in m_Buffer. The
 * fill of that buffer is not stored but follows from m_Length % 64, so the length and the buffer
 * must change together. Final pads through Update itself, then resets the object for the next
 * message.
 */
#include "engine/md5.h"

#include <cstring>

namespace tnv {
namespace {

// A multiple of 64 that fits 32 bits: the cast to std::size_t loses nothing, and a full piece
// leaves the buffer's fill as it was.
constexpr std::uint64_t kMaxPiece = 0xFFFFFF00u;

// n must lie in 1 to 31, as a shift by 32 is undefined; kShift holds 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Per-step shift amounts and the sine-derived constants of RFC 1321 (3.4).
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

void MD5::Init() {
  m_State[0] = 0x67452301;
  m_State[1] = 0xEFCDAB89;
  m_State[2] = 0x98BADCFE;
  m_State[3] = 0x10325476;
  m_Length = 0;
}

void MD5::Transform(const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe32(block + 4 * i);
  std::uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round visits all 16 words in its own order; here i = 16, 17, 18 give words 1, 6, 11.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  m_State[0] += a;
  m_State[1] += b;
  m_State[2] += c;
  m_State[3] += d;
}

// With length 0 the loop is skipped and data is not read, so it may be null.
void MD5::Update(const void* data, std::uint64_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    const std::uint64_t piece = length < kMaxPiece ? length : kMaxPiece;
    std::size_t n = static_cast<std::size_t>(piece);
    std::size_t used = static_cast<std::size_t>(m_Length % 64);
    m_Length += piece;
    length -= piece;
    if (used > 0) {
      const std::size_t take = n < 64 - used ? n : 64 - used;
      std::memcpy(m_Buffer + used, p, take);
      used += take;
      p += take;
      n -= take;
      if (used < 64) continue;  // the piece is used up and the block is still open
      Transform(m_Buffer);
    }
    for (; n >= 64; n -= 64, p += 64) Transform(p);
    if (n > 0) {
      // The buffer is empty here, either from the start or because its block was just transformed.
      std::memcpy(m_Buffer, p, n);
      p += n;
    }
  }
}

MD5::Digest MD5::Final() {
  // Taken before the padding, which Update also counts into m_Length.
  const std::uint64_t bits = m_Length * 8;
  static const std::uint8_t kPadding[64] = {0x80};
  const std::size_t used = static_cast<std::size_t>(m_Length % 64);
  // Fills up to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes used it adds 53; with
  // 56 used it adds 64, all of kPadding, and runs into a further block.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  std::uint8_t lengthBytes[8];
  for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update(lengthBytes, 8);
  Digest digest;
  for (int i = 0; i < 4; ++i) StoreLe32(digest.data() + 4 * i, m_State[i]);
  Init();
  return digest;
}

MD5::Digest MD5::Of(const void* data, std::uint64_t length) {
  MD5 md5;
  md5.Update(data, length);
  return md5.Final();
}

}  // namespace tnv
