// The pause between a command and its reply is never cut short: on Windows
// a plain 3 ms sleep came back after about 2 ms, nearly every time.

#include "device/pause.h"

#include <gtest/gtest.h>

#include <chrono>

#include "device/commands.h"

namespace kelvo {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Pause, NeverEndsBeforeItsLength) {
    const FineTimer fine_timer;
    int early = 0;
    Clock::duration shortest = Clock::duration::max();
    for (int i = 0; i < 300; ++i) {
        const auto start = Clock::now();
        pause_at_least(CommandDelay);
        const auto took = Clock::now() - start;
        if (took < CommandDelay) ++early;
        shortest = std::min(shortest, took);
    }
    EXPECT_EQ(early, 0) << "shortest pause "
                        << std::chrono::duration_cast<std::chrono::microseconds>(shortest).count() << " us";
}

TEST(Pause, LongerPausesAndNothingAtAll) {
    for (const auto length : {std::chrono::milliseconds(0), std::chrono::milliseconds(1), InitDelay}) {
        const auto start = Clock::now();
        pause_at_least(length);
        EXPECT_GE(Clock::now() - start, length);
    }
    // Raising the resolution twice, as two transfers in a row do, and
    // lowering it again, leaves pauses whole.
    {
        const FineTimer outer;
        const FineTimer inner;
        const auto start = Clock::now();
        pause_at_least(CommandDelay);
        EXPECT_GE(Clock::now() - start, CommandDelay);
    }
}

}  // namespace
}  // namespace kelvo
