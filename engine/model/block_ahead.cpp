#include "engine/model/block_ahead.h"

#include <new>

namespace tnv {
namespace {

// The smallest page size of the platforms the system runs on; writing once
// per this many bytes reaches every page.
constexpr std::size_t kPageStride = 4096;
// The helper only allocates and writes: a small stack is plenty.
constexpr std::size_t kHelperStack = 256 * 1024;

void TouchPages(std::byte* block, std::size_t size) {
  for (std::size_t at = 0; at < size; at += kPageStride) block[at] = std::byte{0};
}

}  // namespace

void BlockAhead::Settle() {
  m_Helper.Join();
  m_Ready.reset();
  m_ReadySize = 0;
}

std::unique_ptr<std::byte[]> BlockAhead::Take(std::size_t size, std::size_t next) {
  m_Helper.Join();
  std::unique_ptr<std::byte[]> block;
  if (m_Ready && m_ReadySize == size) block = std::move(m_Ready);
  m_Ready.reset();
  m_ReadySize = 0;
  if (!block) block.reset(new std::byte[size]);
  if (next >= kMinimum) {
    m_ReadySize = next;
    // Without a helper the next block is simply allocated when it is taken.
    if (m_Helper.Start(
            [this, next] {
              // Out of memory here leaves the block to be allocated when
              // it is taken, where a failure is the caller's to see.
              std::unique_ptr<std::byte[]> prepared(new (std::nothrow) std::byte[next]);
              if (!prepared) return;
              TouchPages(prepared.get(), next);
              m_Ready = std::move(prepared);
            },
            kHelperStack) != kErrSuccess)
      m_ReadySize = 0;
  }
  return block;
}

}  // namespace tnv
