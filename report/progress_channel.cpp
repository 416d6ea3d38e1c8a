/*
 * Passes progress between a worker and the main thread in two separate ways. Texts go through a
 * one-item mailbox under the channel's lock: ReportItem fills it only while the item slot is
 * empty, and PumpTexts::Fetch copies it out and empties it, so a slow pump costs skipped names,
 * not a worker waiting for room. Counters are atomics outside that lock: TakeBases freezes the
 * done values before a copy, and CopyProgress sets them to base plus progress.
 */
#include "report/progress_channel.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace tnv {

namespace {

// Copies `text` into a NUL-terminated slot of kPathBufferChars units, cutting
// what does not fit.
void CopyIntoSlot(char16_t* slot, std::u16string_view text) {
  // One unit is held back for the terminator: a text of 9000 units keeps its first 8191.
  const std::size_t n = std::min(text.size(), kPathBufferChars - 1);
  // An empty view may have no data at all, which memcpy must not be given.
  if (n != 0) std::memcpy(slot, text.data(), n * sizeof(char16_t));
  slot[n] = 0;
}

}  // namespace

ProgressChannel::ProgressChannel() {
  std::memset(m_CurrentItem, 0, sizeof m_CurrentItem);
  std::memset(m_CurrentTarget, 0, sizeof m_CurrentTarget);
}

void ProgressChannel::TakeBases() {
  m_PointsBase.exchange(m_PointsDone.load());
  m_BytesBase.exchange(m_BytesDone.load());
  m_ItemsBase.exchange(m_ItemsDone.load());
}

ErrorCode ReportItem(ProgressChannel* channel, std::u16string_view item, std::optional<std::u16string_view> target) {
  if (channel == nullptr) return kErrSuccess;
  std::lock_guard<std::mutex> lock(channel->m_Lock);
  if (channel->Cancelled()) return kErrRequestAborted;
  // The first unit doubles as the "slot full" mark, so an empty item text leaves the slot free.
  if (channel->m_CurrentItem[0] != 0) return kErrItemSlotBusy;
  CopyIntoSlot(channel->m_CurrentItem, item);
  if (target) CopyIntoSlot(channel->m_CurrentTarget, *target);
  return kErrSuccess;
}

std::uint32_t CopyProgress(std::uint64_t /*totalSize*/, std::uint64_t totalTransferred, std::uint64_t /*streamSize*/,
                           std::uint64_t /*streamTransferred*/, std::uint32_t /*streamNumber*/,
                           std::uint32_t /*reason*/, std::intptr_t /*source*/, std::intptr_t /*destination*/,
                           void* data) {
  auto* channel = static_cast<ProgressChannel*>(data);
  if (channel == nullptr) return kProgressContinue;
  // totalTransferred is the copy's running total, not a step, so it is added to the base: with
  // base 1000, calls with 200 and then 500 give 1200 and 1500.
  channel->m_PointsDone.store(channel->m_PointsBase.load() + totalTransferred);
  channel->m_BytesDone.store(channel->m_BytesBase.load() + totalTransferred);
  channel->m_ItemsDone.store(channel->m_ItemsBase.load());
  return channel->Cancelled() ? kProgressCancel : kProgressContinue;
}

PumpTexts::PumpTexts() {
  m_Item[0] = 0;
  m_Target[0] = 0;
}

bool PumpTexts::Fetch(ProgressChannel& channel) {
  std::lock_guard<std::mutex> lock(channel.m_Lock);
  bool fetched = false;
  if (channel.m_CurrentItem[0] != 0) {
    CopyIntoSlot(m_Item, {channel.m_CurrentItem, BoundedLength(channel.m_CurrentItem, kPathBufferChars)});
    // Clearing the first unit is enough, since ReportItem tests only that one.
    channel.m_CurrentItem[0] = 0;
    fetched = true;
  }
  if (channel.m_CurrentTarget[0] != 0) {
    CopyIntoSlot(m_Target, {channel.m_CurrentTarget, BoundedLength(channel.m_CurrentTarget, kPathBufferChars)});
    channel.m_CurrentTarget[0] = 0;
  }
  return fetched;
}

std::u16string_view PumpTexts::Item() const { return {m_Item, BoundedLength(m_Item, kPathBufferChars)}; }
std::u16string_view PumpTexts::Target() const { return {m_Target, BoundedLength(m_Target, kPathBufferChars)}; }

}  // namespace tnv
