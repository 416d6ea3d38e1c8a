/*
 * Computes MD5 digests of data that arrives in portions of any size, for one digest or for up to
 * four side by side. Update sends whole 64-byte blocks to Transform straight from the caller's
 * memory and keeps an unfinished block in m_Buffer; m_Length modulo 64 tells how many bytes wait
 * there. UpdateLanes brings digests of equal length to a block boundary, runs their whole blocks
 * through TransformTwo or TransformFour, and leaves the rest to Update. Final pads through Update,
 * reads the digest out of m_State and starts over.
 */
#include "engine/model/md5.h"

#include <cstring>

namespace tnv {
namespace {

// A multiple of 64, so a full piece leaves the position within the block as it was, and small
// enough for a 32-bit std::size_t.
constexpr std::uint64_t kMaxPiece = 0xFFFFFF00u;

// n has to lie between 1 and 31, since a shift of a 32-bit value by 32 is undefined. The steps
// below use 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Built byte by byte, so p needs no alignment and the byte order of the machine does not matter:
// 01 02 03 04 gives 0x04030201. The casts come before the shifts because a byte would otherwise be
// promoted to signed int, which a shift by 24 can overflow.
std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The reverse of LoadLe32, lowest byte first: 0x67452301 is stored as 01 23 45 67.
void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The sine-derived constants of RFC 1321 (3.4).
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

// m_Buffer is not cleared: with m_Length at 0 the next Update writes from the start of the buffer,
// so old bytes are overwritten before a Transform can read them.
void MD5::Init() {
  m_State[0] = 0x67452301;
  m_State[1] = 0xEFCDAB89;
  m_State[2] = 0x98BADCFE;
  m_State[3] = 0x10325476;
  m_Length = 0;
}

// The four rounds written out step by step, as RFC 1321 gives them: with
// the message index and the shift of every step fixed, the compiler keeps
// the state in registers, which makes hashing large files several times
// faster than a loop that picks them from tables.
#define TNV_MD5_STEP(f, a, b, c, d, k, s, t) \
  a += f(b, c, d) + x[k] + (t);              \
  a = RotateLeft(a, s) + b
// A bitwise choice without a branch: where b has a 1 the result is c, where it has a 0 the result
// is d. It equals (b & c) | (~b & d) with one operation less.
#define TNV_MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
// The same choice with d as the selector: b where d has a 1, c where it has a 0.
#define TNV_MD5_G(b, c, d) ((c) ^ ((d) & ((b) ^ (c))))
#define TNV_MD5_H(b, c, d) ((b) ^ (c) ^ (d))
// The complement relies on d being an unsigned 32-bit value; a wider type would bring in high
// bits.
#define TNV_MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

// Mixes one block into m_State and touches neither m_Length nor m_Buffer, so the caller does the
// counting. The block may lie at any address, in the caller's data or in m_Buffer.
void MD5::Transform(const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe32(block + 4 * i);
  std::uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];

  // The first name after the function is the variable that the step changes. The names rotate from
  // step to step (a, d, c, b) instead of the values, which saves the moves between variables.
  // Round one takes the message words in order, with shifts 7, 12, 17 and 22.
  TNV_MD5_STEP(TNV_MD5_F, a, b, c, d, 0, 7, kSine[0]);
  TNV_MD5_STEP(TNV_MD5_F, d, a, b, c, 1, 12, kSine[1]);
  TNV_MD5_STEP(TNV_MD5_F, c, d, a, b, 2, 17, kSine[2]);
  TNV_MD5_STEP(TNV_MD5_F, b, c, d, a, 3, 22, kSine[3]);
  TNV_MD5_STEP(TNV_MD5_F, a, b, c, d, 4, 7, kSine[4]);
  TNV_MD5_STEP(TNV_MD5_F, d, a, b, c, 5, 12, kSine[5]);
  TNV_MD5_STEP(TNV_MD5_F, c, d, a, b, 6, 17, kSine[6]);
  TNV_MD5_STEP(TNV_MD5_F, b, c, d, a, 7, 22, kSine[7]);
  TNV_MD5_STEP(TNV_MD5_F, a, b, c, d, 8, 7, kSine[8]);
  TNV_MD5_STEP(TNV_MD5_F, d, a, b, c, 9, 12, kSine[9]);
  TNV_MD5_STEP(TNV_MD5_F, c, d, a, b, 10, 17, kSine[10]);
  TNV_MD5_STEP(TNV_MD5_F, b, c, d, a, 11, 22, kSine[11]);
  TNV_MD5_STEP(TNV_MD5_F, a, b, c, d, 12, 7, kSine[12]);
  TNV_MD5_STEP(TNV_MD5_F, d, a, b, c, 13, 12, kSine[13]);
  TNV_MD5_STEP(TNV_MD5_F, c, d, a, b, 14, 17, kSine[14]);
  TNV_MD5_STEP(TNV_MD5_F, b, c, d, a, 15, 22, kSine[15]);

  // In round two, step i takes word (5i + 1) mod 16: step 16 takes 81 mod 16 = 1, then come 6, 11
  // and 0.
  TNV_MD5_STEP(TNV_MD5_G, a, b, c, d, 1, 5, kSine[16]);
  TNV_MD5_STEP(TNV_MD5_G, d, a, b, c, 6, 9, kSine[17]);
  TNV_MD5_STEP(TNV_MD5_G, c, d, a, b, 11, 14, kSine[18]);
  TNV_MD5_STEP(TNV_MD5_G, b, c, d, a, 0, 20, kSine[19]);
  TNV_MD5_STEP(TNV_MD5_G, a, b, c, d, 5, 5, kSine[20]);
  TNV_MD5_STEP(TNV_MD5_G, d, a, b, c, 10, 9, kSine[21]);
  TNV_MD5_STEP(TNV_MD5_G, c, d, a, b, 15, 14, kSine[22]);
  TNV_MD5_STEP(TNV_MD5_G, b, c, d, a, 4, 20, kSine[23]);
  TNV_MD5_STEP(TNV_MD5_G, a, b, c, d, 9, 5, kSine[24]);
  TNV_MD5_STEP(TNV_MD5_G, d, a, b, c, 14, 9, kSine[25]);
  TNV_MD5_STEP(TNV_MD5_G, c, d, a, b, 3, 14, kSine[26]);
  TNV_MD5_STEP(TNV_MD5_G, b, c, d, a, 8, 20, kSine[27]);
  TNV_MD5_STEP(TNV_MD5_G, a, b, c, d, 13, 5, kSine[28]);
  TNV_MD5_STEP(TNV_MD5_G, d, a, b, c, 2, 9, kSine[29]);
  TNV_MD5_STEP(TNV_MD5_G, c, d, a, b, 7, 14, kSine[30]);
  TNV_MD5_STEP(TNV_MD5_G, b, c, d, a, 12, 20, kSine[31]);

  // In round three, step i takes word (3i + 5) mod 16: step 32 takes 101 mod 16 = 5, then come 8,
  // 11 and 14.
  TNV_MD5_STEP(TNV_MD5_H, a, b, c, d, 5, 4, kSine[32]);
  TNV_MD5_STEP(TNV_MD5_H, d, a, b, c, 8, 11, kSine[33]);
  TNV_MD5_STEP(TNV_MD5_H, c, d, a, b, 11, 16, kSine[34]);
  TNV_MD5_STEP(TNV_MD5_H, b, c, d, a, 14, 23, kSine[35]);
  TNV_MD5_STEP(TNV_MD5_H, a, b, c, d, 1, 4, kSine[36]);
  TNV_MD5_STEP(TNV_MD5_H, d, a, b, c, 4, 11, kSine[37]);
  TNV_MD5_STEP(TNV_MD5_H, c, d, a, b, 7, 16, kSine[38]);
  TNV_MD5_STEP(TNV_MD5_H, b, c, d, a, 10, 23, kSine[39]);
  TNV_MD5_STEP(TNV_MD5_H, a, b, c, d, 13, 4, kSine[40]);
  TNV_MD5_STEP(TNV_MD5_H, d, a, b, c, 0, 11, kSine[41]);
  TNV_MD5_STEP(TNV_MD5_H, c, d, a, b, 3, 16, kSine[42]);
  TNV_MD5_STEP(TNV_MD5_H, b, c, d, a, 6, 23, kSine[43]);
  TNV_MD5_STEP(TNV_MD5_H, a, b, c, d, 9, 4, kSine[44]);
  TNV_MD5_STEP(TNV_MD5_H, d, a, b, c, 12, 11, kSine[45]);
  TNV_MD5_STEP(TNV_MD5_H, c, d, a, b, 15, 16, kSine[46]);
  TNV_MD5_STEP(TNV_MD5_H, b, c, d, a, 2, 23, kSine[47]);

  // In round four, step i takes word 7i mod 16: step 48 takes 0, then come 7, 14 and 5.
  TNV_MD5_STEP(TNV_MD5_I, a, b, c, d, 0, 6, kSine[48]);
  TNV_MD5_STEP(TNV_MD5_I, d, a, b, c, 7, 10, kSine[49]);
  TNV_MD5_STEP(TNV_MD5_I, c, d, a, b, 14, 15, kSine[50]);
  TNV_MD5_STEP(TNV_MD5_I, b, c, d, a, 5, 21, kSine[51]);
  TNV_MD5_STEP(TNV_MD5_I, a, b, c, d, 12, 6, kSine[52]);
  TNV_MD5_STEP(TNV_MD5_I, d, a, b, c, 3, 10, kSine[53]);
  TNV_MD5_STEP(TNV_MD5_I, c, d, a, b, 10, 15, kSine[54]);
  TNV_MD5_STEP(TNV_MD5_I, b, c, d, a, 1, 21, kSine[55]);
  TNV_MD5_STEP(TNV_MD5_I, a, b, c, d, 8, 6, kSine[56]);
  TNV_MD5_STEP(TNV_MD5_I, d, a, b, c, 15, 10, kSine[57]);
  TNV_MD5_STEP(TNV_MD5_I, c, d, a, b, 6, 15, kSine[58]);
  TNV_MD5_STEP(TNV_MD5_I, b, c, d, a, 13, 21, kSine[59]);
  TNV_MD5_STEP(TNV_MD5_I, a, b, c, d, 4, 6, kSine[60]);
  TNV_MD5_STEP(TNV_MD5_I, d, a, b, c, 11, 10, kSine[61]);
  TNV_MD5_STEP(TNV_MD5_I, c, d, a, b, 2, 15, kSine[62]);
  TNV_MD5_STEP(TNV_MD5_I, b, c, d, a, 9, 21, kSine[63]);

  // The result is added to the state the block started from, not stored over it, as the algorithm
  // demands. The sums wrap modulo 2^32, which unsigned arithmetic guarantees.
  m_State[0] += a;
  m_State[1] += b;
  m_State[2] += c;
  m_State[3] += d;
}

// Independent digests a block each, step by step side by side: each step of
// MD5 waits for the one before, so one chain leaves most of the processor's
// arithmetic units idle, and two or four chains use them. (Four chains need
// more registers than there are, so they gain less than twice over two.)
#define TNV_MD5_LANE(f, a, b, c, d, k, t, n) a##n += f(b##n, c##n, d##n) + x##n[k] + (t)
// The arguments a to d must be the bare letters, because the lane number is pasted onto them: d
// becomes d1 and d2. Both lanes do their additions before either rotates, which puts independent
// work next to each other.
#define TNV_MD5_TWO(f, a, b, c, d, k, s, t) \
  TNV_MD5_LANE(f, a, b, c, d, k, t, 1);     \
  TNV_MD5_LANE(f, a, b, c, d, k, t, 2);     \
  a##1 = RotateLeft(a##1, s) + b##1;        \
  a##2 = RotateLeft(a##2, s) + b##2
// The same step for four lanes. A change to the step has to be made here, in TNV_MD5_TWO and in
// TNV_MD5_STEP alike, or a digest would depend on how many were computed together.
#define TNV_MD5_FOUR(f, a, b, c, d, k, s, t) \
  TNV_MD5_LANE(f, a, b, c, d, k, t, 1);      \
  TNV_MD5_LANE(f, a, b, c, d, k, t, 2);      \
  TNV_MD5_LANE(f, a, b, c, d, k, t, 3);      \
  TNV_MD5_LANE(f, a, b, c, d, k, t, 4);      \
  a##1 = RotateLeft(a##1, s) + b##1;         \
  a##2 = RotateLeft(a##2, s) + b##2;         \
  a##3 = RotateLeft(a##3, s) + b##3;         \
  a##4 = RotateLeft(a##4, s) + b##4
// Lane names count from 1 and array entries from 0, hence the pairs (1, 0), (2, 1) and so on. The
// macro declares its variables in the surrounding scope, so a function can use it once for a given
// n.
#define TNV_MD5_LOAD(n, lane)                                                 \
  std::uint32_t x##n[16];                                                     \
  for (int i = 0; i < 16; ++i) x##n[i] = LoadLe32(blocks[lane] + 4 * i);      \
  std::uint32_t a##n = states[lane][0], b##n = states[lane][1], c##n = states[lane][2], \
                d##n = states[lane][3]
// Adds to the state behind the pointer, which for a real digest is its own m_State.
#define TNV_MD5_STORE(n, lane) \
  states[lane][0] += a##n;     \
  states[lane][1] += b##n;     \
  states[lane][2] += c##n;     \
  states[lane][3] += d##n

// Gives the same result as Transform on either digest. The two states must be separate arrays,
// since both are loaded before either is stored; the blocks are only read and may be the same
// memory. The steps must stay the same as those of Transform, in words, shifts and constants.
void MD5::TransformTwo(std::uint32_t* const states[], const std::uint8_t* const blocks[]) {
  TNV_MD5_LOAD(1, 0);
  TNV_MD5_LOAD(2, 1);

  TNV_MD5_TWO(TNV_MD5_F, a, b, c, d, 0, 7, kSine[0]);
  TNV_MD5_TWO(TNV_MD5_F, d, a, b, c, 1, 12, kSine[1]);
  TNV_MD5_TWO(TNV_MD5_F, c, d, a, b, 2, 17, kSine[2]);
  TNV_MD5_TWO(TNV_MD5_F, b, c, d, a, 3, 22, kSine[3]);
  TNV_MD5_TWO(TNV_MD5_F, a, b, c, d, 4, 7, kSine[4]);
  TNV_MD5_TWO(TNV_MD5_F, d, a, b, c, 5, 12, kSine[5]);
  TNV_MD5_TWO(TNV_MD5_F, c, d, a, b, 6, 17, kSine[6]);
  TNV_MD5_TWO(TNV_MD5_F, b, c, d, a, 7, 22, kSine[7]);
  TNV_MD5_TWO(TNV_MD5_F, a, b, c, d, 8, 7, kSine[8]);
  TNV_MD5_TWO(TNV_MD5_F, d, a, b, c, 9, 12, kSine[9]);
  TNV_MD5_TWO(TNV_MD5_F, c, d, a, b, 10, 17, kSine[10]);
  TNV_MD5_TWO(TNV_MD5_F, b, c, d, a, 11, 22, kSine[11]);
  TNV_MD5_TWO(TNV_MD5_F, a, b, c, d, 12, 7, kSine[12]);
  TNV_MD5_TWO(TNV_MD5_F, d, a, b, c, 13, 12, kSine[13]);
  TNV_MD5_TWO(TNV_MD5_F, c, d, a, b, 14, 17, kSine[14]);
  TNV_MD5_TWO(TNV_MD5_F, b, c, d, a, 15, 22, kSine[15]);

  TNV_MD5_TWO(TNV_MD5_G, a, b, c, d, 1, 5, kSine[16]);
  TNV_MD5_TWO(TNV_MD5_G, d, a, b, c, 6, 9, kSine[17]);
  TNV_MD5_TWO(TNV_MD5_G, c, d, a, b, 11, 14, kSine[18]);
  TNV_MD5_TWO(TNV_MD5_G, b, c, d, a, 0, 20, kSine[19]);
  TNV_MD5_TWO(TNV_MD5_G, a, b, c, d, 5, 5, kSine[20]);
  TNV_MD5_TWO(TNV_MD5_G, d, a, b, c, 10, 9, kSine[21]);
  TNV_MD5_TWO(TNV_MD5_G, c, d, a, b, 15, 14, kSine[22]);
  TNV_MD5_TWO(TNV_MD5_G, b, c, d, a, 4, 20, kSine[23]);
  TNV_MD5_TWO(TNV_MD5_G, a, b, c, d, 9, 5, kSine[24]);
  TNV_MD5_TWO(TNV_MD5_G, d, a, b, c, 14, 9, kSine[25]);
  TNV_MD5_TWO(TNV_MD5_G, c, d, a, b, 3, 14, kSine[26]);
  TNV_MD5_TWO(TNV_MD5_G, b, c, d, a, 8, 20, kSine[27]);
  TNV_MD5_TWO(TNV_MD5_G, a, b, c, d, 13, 5, kSine[28]);
  TNV_MD5_TWO(TNV_MD5_G, d, a, b, c, 2, 9, kSine[29]);
  TNV_MD5_TWO(TNV_MD5_G, c, d, a, b, 7, 14, kSine[30]);
  TNV_MD5_TWO(TNV_MD5_G, b, c, d, a, 12, 20, kSine[31]);

  TNV_MD5_TWO(TNV_MD5_H, a, b, c, d, 5, 4, kSine[32]);
  TNV_MD5_TWO(TNV_MD5_H, d, a, b, c, 8, 11, kSine[33]);
  TNV_MD5_TWO(TNV_MD5_H, c, d, a, b, 11, 16, kSine[34]);
  TNV_MD5_TWO(TNV_MD5_H, b, c, d, a, 14, 23, kSine[35]);
  TNV_MD5_TWO(TNV_MD5_H, a, b, c, d, 1, 4, kSine[36]);
  TNV_MD5_TWO(TNV_MD5_H, d, a, b, c, 4, 11, kSine[37]);
  TNV_MD5_TWO(TNV_MD5_H, c, d, a, b, 7, 16, kSine[38]);
  TNV_MD5_TWO(TNV_MD5_H, b, c, d, a, 10, 23, kSine[39]);
  TNV_MD5_TWO(TNV_MD5_H, a, b, c, d, 13, 4, kSine[40]);
  TNV_MD5_TWO(TNV_MD5_H, d, a, b, c, 0, 11, kSine[41]);
  TNV_MD5_TWO(TNV_MD5_H, c, d, a, b, 3, 16, kSine[42]);
  TNV_MD5_TWO(TNV_MD5_H, b, c, d, a, 6, 23, kSine[43]);
  TNV_MD5_TWO(TNV_MD5_H, a, b, c, d, 9, 4, kSine[44]);
  TNV_MD5_TWO(TNV_MD5_H, d, a, b, c, 12, 11, kSine[45]);
  TNV_MD5_TWO(TNV_MD5_H, c, d, a, b, 15, 16, kSine[46]);
  TNV_MD5_TWO(TNV_MD5_H, b, c, d, a, 2, 23, kSine[47]);

  TNV_MD5_TWO(TNV_MD5_I, a, b, c, d, 0, 6, kSine[48]);
  TNV_MD5_TWO(TNV_MD5_I, d, a, b, c, 7, 10, kSine[49]);
  TNV_MD5_TWO(TNV_MD5_I, c, d, a, b, 14, 15, kSine[50]);
  TNV_MD5_TWO(TNV_MD5_I, b, c, d, a, 5, 21, kSine[51]);
  TNV_MD5_TWO(TNV_MD5_I, a, b, c, d, 12, 6, kSine[52]);
  TNV_MD5_TWO(TNV_MD5_I, d, a, b, c, 3, 10, kSine[53]);
  TNV_MD5_TWO(TNV_MD5_I, c, d, a, b, 10, 15, kSine[54]);
  TNV_MD5_TWO(TNV_MD5_I, b, c, d, a, 1, 21, kSine[55]);
  TNV_MD5_TWO(TNV_MD5_I, a, b, c, d, 8, 6, kSine[56]);
  TNV_MD5_TWO(TNV_MD5_I, d, a, b, c, 15, 10, kSine[57]);
  TNV_MD5_TWO(TNV_MD5_I, c, d, a, b, 6, 15, kSine[58]);
  TNV_MD5_TWO(TNV_MD5_I, b, c, d, a, 13, 21, kSine[59]);
  TNV_MD5_TWO(TNV_MD5_I, a, b, c, d, 4, 6, kSine[60]);
  TNV_MD5_TWO(TNV_MD5_I, d, a, b, c, 11, 10, kSine[61]);
  TNV_MD5_TWO(TNV_MD5_I, c, d, a, b, 2, 15, kSine[62]);
  TNV_MD5_TWO(TNV_MD5_I, b, c, d, a, 9, 21, kSine[63]);

  TNV_MD5_STORE(1, 0);
  TNV_MD5_STORE(2, 1);
}

// All four entries of both arrays must point to usable memory, even when fewer digests are wanted;
// UpdateLanes fills the gaps with spare states. As in TransformTwo, the states must not overlap.
void MD5::TransformFour(std::uint32_t* const states[], const std::uint8_t* const blocks[]) {
  TNV_MD5_LOAD(1, 0);
  TNV_MD5_LOAD(2, 1);
  TNV_MD5_LOAD(3, 2);
  TNV_MD5_LOAD(4, 3);

  TNV_MD5_FOUR(TNV_MD5_F, a, b, c, d, 0, 7, kSine[0]);
  TNV_MD5_FOUR(TNV_MD5_F, d, a, b, c, 1, 12, kSine[1]);
  TNV_MD5_FOUR(TNV_MD5_F, c, d, a, b, 2, 17, kSine[2]);
  TNV_MD5_FOUR(TNV_MD5_F, b, c, d, a, 3, 22, kSine[3]);
  TNV_MD5_FOUR(TNV_MD5_F, a, b, c, d, 4, 7, kSine[4]);
  TNV_MD5_FOUR(TNV_MD5_F, d, a, b, c, 5, 12, kSine[5]);
  TNV_MD5_FOUR(TNV_MD5_F, c, d, a, b, 6, 17, kSine[6]);
  TNV_MD5_FOUR(TNV_MD5_F, b, c, d, a, 7, 22, kSine[7]);
  TNV_MD5_FOUR(TNV_MD5_F, a, b, c, d, 8, 7, kSine[8]);
  TNV_MD5_FOUR(TNV_MD5_F, d, a, b, c, 9, 12, kSine[9]);
  TNV_MD5_FOUR(TNV_MD5_F, c, d, a, b, 10, 17, kSine[10]);
  TNV_MD5_FOUR(TNV_MD5_F, b, c, d, a, 11, 22, kSine[11]);
  TNV_MD5_FOUR(TNV_MD5_F, a, b, c, d, 12, 7, kSine[12]);
  TNV_MD5_FOUR(TNV_MD5_F, d, a, b, c, 13, 12, kSine[13]);
  TNV_MD5_FOUR(TNV_MD5_F, c, d, a, b, 14, 17, kSine[14]);
  TNV_MD5_FOUR(TNV_MD5_F, b, c, d, a, 15, 22, kSine[15]);

  TNV_MD5_FOUR(TNV_MD5_G, a, b, c, d, 1, 5, kSine[16]);
  TNV_MD5_FOUR(TNV_MD5_G, d, a, b, c, 6, 9, kSine[17]);
  TNV_MD5_FOUR(TNV_MD5_G, c, d, a, b, 11, 14, kSine[18]);
  TNV_MD5_FOUR(TNV_MD5_G, b, c, d, a, 0, 20, kSine[19]);
  TNV_MD5_FOUR(TNV_MD5_G, a, b, c, d, 5, 5, kSine[20]);
  TNV_MD5_FOUR(TNV_MD5_G, d, a, b, c, 10, 9, kSine[21]);
  TNV_MD5_FOUR(TNV_MD5_G, c, d, a, b, 15, 14, kSine[22]);
  TNV_MD5_FOUR(TNV_MD5_G, b, c, d, a, 4, 20, kSine[23]);
  TNV_MD5_FOUR(TNV_MD5_G, a, b, c, d, 9, 5, kSine[24]);
  TNV_MD5_FOUR(TNV_MD5_G, d, a, b, c, 14, 9, kSine[25]);
  TNV_MD5_FOUR(TNV_MD5_G, c, d, a, b, 3, 14, kSine[26]);
  TNV_MD5_FOUR(TNV_MD5_G, b, c, d, a, 8, 20, kSine[27]);
  TNV_MD5_FOUR(TNV_MD5_G, a, b, c, d, 13, 5, kSine[28]);
  TNV_MD5_FOUR(TNV_MD5_G, d, a, b, c, 2, 9, kSine[29]);
  TNV_MD5_FOUR(TNV_MD5_G, c, d, a, b, 7, 14, kSine[30]);
  TNV_MD5_FOUR(TNV_MD5_G, b, c, d, a, 12, 20, kSine[31]);

  TNV_MD5_FOUR(TNV_MD5_H, a, b, c, d, 5, 4, kSine[32]);
  TNV_MD5_FOUR(TNV_MD5_H, d, a, b, c, 8, 11, kSine[33]);
  TNV_MD5_FOUR(TNV_MD5_H, c, d, a, b, 11, 16, kSine[34]);
  TNV_MD5_FOUR(TNV_MD5_H, b, c, d, a, 14, 23, kSine[35]);
  TNV_MD5_FOUR(TNV_MD5_H, a, b, c, d, 1, 4, kSine[36]);
  TNV_MD5_FOUR(TNV_MD5_H, d, a, b, c, 4, 11, kSine[37]);
  TNV_MD5_FOUR(TNV_MD5_H, c, d, a, b, 7, 16, kSine[38]);
  TNV_MD5_FOUR(TNV_MD5_H, b, c, d, a, 10, 23, kSine[39]);
  TNV_MD5_FOUR(TNV_MD5_H, a, b, c, d, 13, 4, kSine[40]);
  TNV_MD5_FOUR(TNV_MD5_H, d, a, b, c, 0, 11, kSine[41]);
  TNV_MD5_FOUR(TNV_MD5_H, c, d, a, b, 3, 16, kSine[42]);
  TNV_MD5_FOUR(TNV_MD5_H, b, c, d, a, 6, 23, kSine[43]);
  TNV_MD5_FOUR(TNV_MD5_H, a, b, c, d, 9, 4, kSine[44]);
  TNV_MD5_FOUR(TNV_MD5_H, d, a, b, c, 12, 11, kSine[45]);
  TNV_MD5_FOUR(TNV_MD5_H, c, d, a, b, 15, 16, kSine[46]);
  TNV_MD5_FOUR(TNV_MD5_H, b, c, d, a, 2, 23, kSine[47]);

  TNV_MD5_FOUR(TNV_MD5_I, a, b, c, d, 0, 6, kSine[48]);
  TNV_MD5_FOUR(TNV_MD5_I, d, a, b, c, 7, 10, kSine[49]);
  TNV_MD5_FOUR(TNV_MD5_I, c, d, a, b, 14, 15, kSine[50]);
  TNV_MD5_FOUR(TNV_MD5_I, b, c, d, a, 5, 21, kSine[51]);
  TNV_MD5_FOUR(TNV_MD5_I, a, b, c, d, 12, 6, kSine[52]);
  TNV_MD5_FOUR(TNV_MD5_I, d, a, b, c, 3, 10, kSine[53]);
  TNV_MD5_FOUR(TNV_MD5_I, c, d, a, b, 10, 15, kSine[54]);
  TNV_MD5_FOUR(TNV_MD5_I, b, c, d, a, 1, 21, kSine[55]);
  TNV_MD5_FOUR(TNV_MD5_I, a, b, c, d, 8, 6, kSine[56]);
  TNV_MD5_FOUR(TNV_MD5_I, d, a, b, c, 15, 10, kSine[57]);
  TNV_MD5_FOUR(TNV_MD5_I, c, d, a, b, 6, 15, kSine[58]);
  TNV_MD5_FOUR(TNV_MD5_I, b, c, d, a, 13, 21, kSine[59]);
  TNV_MD5_FOUR(TNV_MD5_I, a, b, c, d, 4, 6, kSine[60]);
  TNV_MD5_FOUR(TNV_MD5_I, d, a, b, c, 11, 10, kSine[61]);
  TNV_MD5_FOUR(TNV_MD5_I, c, d, a, b, 2, 15, kSine[62]);
  TNV_MD5_FOUR(TNV_MD5_I, b, c, d, a, 9, 21, kSine[63]);

  TNV_MD5_STORE(1, 0);
  TNV_MD5_STORE(2, 1);
  TNV_MD5_STORE(3, 2);
  TNV_MD5_STORE(4, 3);
}

#undef TNV_MD5_STORE
#undef TNV_MD5_LOAD
#undef TNV_MD5_FOUR
#undef TNV_MD5_TWO
#undef TNV_MD5_LANE
#undef TNV_MD5_STEP
#undef TNV_MD5_F
#undef TNV_MD5_G
#undef TNV_MD5_H
#undef TNV_MD5_I

// Added to a new digest, 100 bytes make one Transform and leave 36 in m_Buffer; 30 more complete
// that block with 28 and leave 2. With length 0 the loop does not run and data is not read, so it
// may be null.
void MD5::Update(const void* data, std::uint64_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    const std::uint64_t piece = length < kMaxPiece ? length : kMaxPiece;
    std::size_t n = static_cast<std::size_t>(piece);
    // Has to be taken before m_Length grows in the next line, as it is the place in m_Buffer where
    // the new bytes go.
    std::size_t used = static_cast<std::size_t>(m_Length % 64);
    m_Length += piece;
    length -= piece;
    if (used > 0) {
      // Takes what the open block lacks, or all of the piece if that is less.
      const std::size_t take = n < 64 - used ? n : 64 - used;
      std::memcpy(m_Buffer + used, p, take);
      used += take;
      p += take;
      n -= take;
      if (used < 64) continue;  // the piece is used up and the block is still open
      Transform(m_Buffer);
    }
    // Here no block is open, so whole blocks can be hashed where they lie, without a copy through
    // m_Buffer.
    for (; n >= 64; n -= 64, p += 64) Transform(p);
    // Fewer than 64 bytes are left and wait at the start of m_Buffer. p must pass them too, since
    // another piece can follow: with 36 bytes open, a full piece gives up 28 and again leaves 36.
    if (n > 0) {
      std::memcpy(m_Buffer, p, n);
      p += n;
    }
  }
}

// The digests must be different objects, because their states are loaded together and stored one
// after another.
void MD5::UpdateLanes(MD5* const digests[], const void* const data[], std::size_t count, std::uint64_t length) {
  // A count of 1, or one above kLanes, takes the plain path below, so the arrays of kLanes entries
  // cannot overflow. A count of 0 ends there as well, with nothing done.
  bool inStep = count >= 2 && count <= kLanes;
  // Equal lengths mean equally filled buffers, so the digests reach their block boundaries at the
  // same byte of their data.
  for (std::size_t i = 1; inStep && i < count; ++i) inStep = digests[i]->m_Length == digests[0]->m_Length;
  if (!inStep) {
    for (std::size_t i = 0; i < count; ++i) digests[i]->Update(data[i], length);
    return;
  }
  const std::uint8_t* p[kLanes];
  for (std::size_t i = 0; i < count; ++i) p[i] = static_cast<const std::uint8_t*>(data[i]);
  // The bytes that complete an open block go the usual way.
  const std::uint64_t used = digests[0]->m_Length % 64;
  // With 36 bytes waiting and 1000 to add, 28 go here and 972 remain: 960 as whole blocks and 12
  // for the last Update. If the data is too short to close the block, length drops to 0 and the
  // steps below add nothing.
  if (used != 0) {
    const std::uint64_t take = length < 64 - used ? length : 64 - used;
    for (std::size_t i = 0; i < count; ++i) {
      digests[i]->Update(p[i], take);
      p[i] += take;
    }
    length -= take;
  }
  // Lanes without a digest of their own compute one nobody reads.
  std::uint32_t spare[kLanes][4] = {};
  std::uint32_t* states[kLanes];
  const std::uint8_t* blocks[kLanes];
  // The pointers lead to the digests' own m_State, so the block functions update it in place and
  // nothing has to be copied back.
  for (std::size_t i = 0; i < kLanes; ++i) states[i] = i < count ? digests[i]->m_State : spare[i];
  // The integer division rounds down to whole blocks: 972 / 64 * 64 = 960.
  const std::uint64_t whole = length / 64 * 64;
  for (std::uint64_t done = 0; done < whole; done += 64) {
    // A spare lane reads the first digest's data, which is known to be readable for this length.
    for (std::size_t i = 0; i < kLanes; ++i) blocks[i] = (i < count ? p[i] : p[0]) + done;
    // Three digests also go through TransformFour, with one spare lane.
    if (count == 2)
      TransformTwo(states, blocks);
    else
      TransformFour(states, blocks);
  }
  // The block functions do not count, so the whole blocks are added to m_Length here; otherwise
  // Final would pad with too small a bit count. As whole is a multiple of 64, the buffers still
  // count as empty, and Update puts the remaining 0 to 63 bytes at their start.
  for (std::size_t i = 0; i < count; ++i) {
    digests[i]->m_Length += whole;
    digests[i]->Update(p[i] + whole, length - whole);
  }
}

// For a 3-byte message, bits is 24, the padding takes 53 bytes and the length 8, which makes
// exactly one block of 64.
MD5::Digest MD5::Final() {
  // Must be taken first, because the padding goes through Update and raises m_Length.
  const std::uint64_t bits = m_Length * 8;
  // The byte 0x80 marks the end of the message; the other 63 are zero by initialization.
  static const std::uint8_t kPadding[64] = {0x80};
  const std::size_t used = static_cast<std::size_t>(m_Length % 64);
  // Pads until 8 bytes are missing from a block, with at least one byte. With 55 bytes open it
  // adds 1; with 56 there is no room left for the length, so it adds 64, the whole of kPadding,
  // and runs into another block.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  std::uint8_t lengthBytes[8];
  // MD5 wants the bit count with its lowest byte first, unlike the SHA family.
  for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  // These 8 bytes close the last block, so Update runs Transform at once and m_State is complete
  // before it is read below.
  Update(lengthBytes, 8);
  Digest digest;
  for (int i = 0; i < 4; ++i) StoreLe32(digest.data() + 4 * i, m_State[i]);
  // Comes after the copy into digest, since it overwrites m_State. The object can then take the
  // next message without a further call.
  Init();
  return digest;
}

// A length of 0 gives the digest of the empty message, which is one block of padding, and data is
// not read.
MD5::Digest MD5::Of(const void* data, std::uint64_t length) {
  MD5 md5;
  md5.Update(data, length);
  return md5.Final();
}

}  // namespace tnv
