/*
 * Turns one Write's outcome into a CSV line, and decides from a series of probe results when a
 * fixture has swapped its servo. The free-text columns go through the quoting helper. The watch
 * keeps its phase and streak between calls and is handed the time with each probe.
 */
#include "files/bench_log.h"

#include "base/text_util.h"
#include "files/local_time.h"

namespace kelvo {

std::string bench_log_header() { return "time,servo,port,adapter,result,reason,before\n"; }

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string bench_log_line(const BenchLogEntry& entry) {
    std::string before;
    if (entry.before)
        for (const uint8_t b : *entry.before) before += hex2(b);
    std::string line = csv_field(local_time_text(entry.time));
    line += "," + std::to_string(entry.servo);
    line += "," + csv_field(entry.port);
    line += "," + (entry.adapter_id ? hex2(*entry.adapter_id) : std::string());
    line += "," + csv_field(entry.result);
    line += "," + csv_field(entry.reason);
    line += "," + before;
    return line + "\n";
}

ServoSwapWatch::ServoSwapWatch(bool servo_in_place, Clock::duration limit, Clock::time_point start)
    : limit_(limit), start_(start), removed_(!servo_in_place) {}

ServoSwapWatch::Verdict ServoSwapWatch::observe(bool answered, Clock::time_point now) {
    // Removal awaited: a probe that fails agrees; then an answer agrees.
    const bool agrees = removed_ ? answered : !answered;
    // A single disagreeing probe restarts the streak: fail, answer, fail, fail reaches removal
    // only at the fourth probe.
    in_a_row_ = agrees ? in_a_row_ + 1 : 0;
    if (in_a_row_ >= SwapSettleProbes) {
        if (removed_) return Verdict::Ready;
        removed_ = true;
        // The answers are counted from zero.
        in_a_row_ = 0;
    }
    // Tested last, so a probe that completes the wait after the limit still gives Ready.
    return now - start_ >= limit_ ? Verdict::TimedOut : Verdict::Wait;
}

}  // namespace kelvo
