// What write --repeat keeps and follows at the bench: the log of every
// Write, and the watch that tells when a fixture has put the next servo in.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/config_block.h"

namespace kelvo {

// ---- the log ------------------------------------------------------------------

// One Write of a run: a line of CSV (RFC 4180: a field holding a comma, a
// quote or a line break is quoted, its quotes doubled).
struct BenchLogEntry {
    std::chrono::system_clock::time_point time;
    int servo = 0;     // 1 for the first servo of the run
    std::string port;  // the device the adapter is on
    // The adapter's identity, once the Write had read it and the servo's
    // block; none when it failed before.
    std::optional<uint8_t> adapter_id;
    std::string result;  // "ok", "failed" or "cancelled"
    std::string reason;  // why it failed, in English; "" on success
    // The servo's block as read just before anything was written; none when
    // the Write failed before reading it.
    std::optional<ConfigBlock> before;
};

// "time,servo,port,adapter,result,reason,before\n"
std::string bench_log_header();
// The entry as one line, ending in "\n": the local time with its offset
// (2024-05-01T12:34:56+02:00, files/local_time.h), the adapter as two hex digits, the block as
// 64 hex digits, byte 0 first.
std::string bench_log_line(const BenchLogEntry& entry);
// One CSV field, quoted where it must be.
std::string csv_field(std::string_view text);

// ---- the next servo ------------------------------------------------------------

// How often the adapter is probed while a run waits for the next servo, and
// how many probes in a row must agree before the watch believes them: a
// servo pushed into a fixture's contacts bounces, and one lost reply is no
// unplugged servo.
constexpr std::chrono::milliseconds SwapProbeInterval{250};
constexpr int SwapSettleProbes = 2;

// Follows a fixture swapping servos, one probe at a time. With the servo just
// written still in the fixture, it first waits for the probe to fail
// SwapSettleProbes times in a row (the servo taken out), then for it to
// succeed as many times in a row (the next one in and answering). Without one
// (the first servo of a run) only the second half. The whole wait has one
// time limit.
class ServoSwapWatch {
public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { Wait, Ready, TimedOut };

    ServoSwapWatch(bool servo_in_place, Clock::duration limit, Clock::time_point start);

    // One probe's outcome at now: Ready once the next servo has answered
    // steadily; TimedOut once the limit has passed without that.
    Verdict observe(bool answered, Clock::time_point now);
    // Whether it still waits for the old servo to go.
    bool waiting_for_removal() const { return !removed_; }

private:
    Clock::duration limit_;
    Clock::time_point start_;
    bool removed_;
    int in_a_row_ = 0;  // probes in a row that agreed with what is awaited
};

}  // namespace kelvo
