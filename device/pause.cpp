#include "device/pause.h"

#include <thread>

namespace kelvo {

void pause_at_least(std::chrono::steady_clock::duration length) {
    const auto deadline = std::chrono::steady_clock::now() + length;
    // sleep_until may wake before the deadline; sleep again for what is left.
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now())
        std::this_thread::sleep_for(deadline - now);
}

}  // namespace kelvo
