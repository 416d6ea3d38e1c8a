/*
 * Waits for worker threads in rounds, with the caller's pump between them, and sees every thread
 * ended before returning, even after a cancel.
 */
#include "drivers/wait_for_threads.h"

#include <vector>

#include "engine/run/worker_threads.h"

namespace tnv {

bool WaitForThreads(std::initializer_list<ProgressChannel*> channels, std::uint32_t interval, const PumpStep& pump) {
  std::vector<bool> ended(channels.size(), false);
  bool cancelled = false;
  for (;;) {
    bool allEnded = true;
    std::size_t i = 0;
    for (ProgressChannel* channel : channels) {
      // An ended thread is not waited on again: with three channels and one still running, a round
      // waits one interval at most.
      if (!ended[i]) ended[i] = WaitThread(*channel, interval);
      allEnded = allEnded && ended[i];
      ++i;
    }
    if (allEnded) break;
    if (pump()) {
      for (ProgressChannel* channel : channels) channel->Cancel();
      cancelled = true;
      break;
    }
  }
  // A cancelled thread ends at its next look at the channel.
  for (ProgressChannel* channel : channels) WaitEnded(*channel);
  return cancelled;
}

}  // namespace tnv
