// The one loop in which the main thread waits for worker threads (walks and
// operations) while it keeps the display alive and passes on the user's
// cancel. Every driver phase waits here.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "report/progress_channel.h"

namespace tnv {

// Runs between two rounds of waiting: shows progress, and gives true when the
// user has cancelled.
using PumpStep = std::function<bool()>;

// Waits for the threads of `channels` by turns, up to `interval` ms on each
// that still runs, and calls `pump` after every round that left one running.
// Once the pump reports a cancel, every channel is cancelled and pumped no
// more. Returns when all the threads have ended (a channel whose thread never
// started counts as ended): true when cancelled.
bool WaitForThreads(std::initializer_list<ProgressChannel*> channels, std::uint32_t interval, const PumpStep& pump);

}  // namespace tnv
