// Large memory blocks of a container prepared ahead on a helper thread. The
// first write to a fresh page costs a page fault, and on a virtual machine
// that keeps shadow page tables that fault costs tens of microseconds: the
// walk of a large tree would spend a good part of its time faulting in the
// blocks its entries and paths fill. So while one block fills, a helper
// allocates the next one and writes each of its pages once; the caller takes
// it ready when it needs it. The helper touches only a block that nobody
// else can see yet, and hands it over by being joined.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/worker_thread.h"

namespace tnv {

class BlockAhead {
 public:
  // Blocks smaller than this are not worth a helper: they are taken as they
  // come.
  static constexpr std::size_t kMinimum = 256 * 1024;

  BlockAhead() = default;
  ~BlockAhead() { m_Helper.Join(); }
  BlockAhead(const BlockAhead&) = delete;
  BlockAhead& operator=(const BlockAhead&) = delete;

  // A block of `size` bytes (contents unspecified, aligned as operator new[]
  // aligns). When `next` is at least kMinimum, a block of `next` bytes is
  // then prepared for the following call.
  std::unique_ptr<std::byte[]> Take(std::size_t size, std::size_t next);
  // Joins the helper and lets a prepared block go: nothing more is expected
  // to be taken soon (a walk has ended). A later Take prepares anew.
  void Settle();

 private:
  platform::WorkerThread m_Helper;
  std::unique_ptr<std::byte[]> m_Ready;  // written by the helper until it is joined
  std::size_t m_ReadySize = 0;
};

}  // namespace tnv
