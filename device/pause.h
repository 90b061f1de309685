// The pauses between a command and its reply, and the timer they rely on.
#pragma once

#include <chrono>

namespace kelvo {

// Returns only once at least length has passed on the steady clock. A plain
// sleep may come back early (on Windows by up to a timer tick: 2 ms for a
// 3 ms sleep), which would cut the adapter's time to answer short.
void pause_at_least(std::chrono::steady_clock::duration length);

// While one lives, the system's timers tick every millisecond, so that the
// 3 ms pause and the reply's wait end on time (Windows' timeBeginPeriod(1);
// nothing on POSIX, where timers are fine already). One per transfer.
class FineTimer {
public:
    FineTimer();
    // Trivial on POSIX, but Windows' lowers the resolution again.
    ~FineTimer();  // NOLINT(performance-trivially-destructible)
    FineTimer(const FineTimer&) = delete;
    FineTimer& operator=(const FineTimer&) = delete;

private:
    [[maybe_unused]] bool raised_ = false;  // whether the resolution was raised and must be lowered again
};

}  // namespace kelvo
