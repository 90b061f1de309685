/*
 * Checks the two pieces of bench programming that need no hardware: the CSV log with one line per
 * write, and the watch that decides when the next servo is in place. Times are passed in
 * throughout, so the results depend neither on the clock nor on sleeping. The watch is fed one
 * probe at a time and answers each with wait, ready or timed out.
 */
#include "files/bench_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

TEST(BenchLog, CsvFieldsAreQuotedOnlyWhereTheyMustBe) {
    struct Case {
        const char* text;
        const char* field;
    };
    // A comma, a quote or a line break makes a field quoted, and quotes inside it are doubled.
    // Semicolons and non-ASCII characters do not.
    const Case cases[] = {
        {"", ""},
        {"ok", "ok"},
        {"bytes 1–13 of 31 were written; the servo holds a mix",
         "bytes 1–13 of 31 were written; the servo holds a mix"},
        {"a, b", "\"a, b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_field(c.text), c.field) << c.text;
}

TEST(BenchLog, OneLinePerWrite) {
    ::setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    ::tzset();
    // timegm reads these fields as UTC whatever TZ says, so 10:04:05 must be logged as
    // 12:04:05+02:00. Months count from 0, so 4 is May.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = 10;
    t.tm_min = 4;
    t.tm_sec = 5;
    const auto when = std::chrono::system_clock::from_time_t(::timegm(&t));

    // The adapter is logged as two hex digits and the block as a run of them. The reason is not
    // set and leaves an empty column.
    BenchLogEntry ok;
    ok.time = when;
    ok.servo = 3;
    ok.port = "/dev/ttyUSB0";
    ok.adapter_id = 0x05;
    ok.result = "ok";
    ok.before = ReferenceBlock;
    EXPECT_EQ(bench_log_header(), "time,servo,port,adapter,result,reason,before\n");
    EXPECT_EQ(bench_log_line(ok),
              "2024-05-01T12:04:05+02:00,3,/dev/ttyUSB0,05,ok,,"
              "00D1D14C022304E2C4940D807102140080800000000000000000000000000000\n");

    // Failed before the servo's block was read: no adapter, no block.
    BenchLogEntry failed;
    // The adapter and block are left unset and must give empty columns, not zeros, so the line
    // ends in a comma.
    failed.time = when;
    failed.servo = 4;
    failed.port = "/dev/ttyUSB0";
    failed.result = "failed";
    failed.reason = "the adapter does not answer: no reply to the status request";
    EXPECT_EQ(bench_log_line(failed),
              "2024-05-01T12:04:05+02:00,4,/dev/ttyUSB0,,failed,the adapter does not answer: no reply to the "
              "status request,\n");
    ::unsetenv("TZ");
    ::tzset();
}

// A fixture takes the servo out and puts the next one in; the watch
// believes two probes in a row.
TEST(ServoSwapWatch, WaitsForTheServoToGoThenForTheNextToAnswer) {
    using Verdict = ServoSwapWatch::Verdict;
    // One verdict is expected per probe. servo_in_place picks the first phase: true waits for the
    // old servo to go, false goes straight to waiting for one to answer.
    struct Case {
        const char* what;
        bool servo_in_place;
        std::vector<bool> probes;  // one every 250 ms
        std::vector<Verdict> verdicts;
    };
    const Verdict W = Verdict::Wait, R = Verdict::Ready, T = Verdict::TimedOut;
    // In the glitch row the lone false at 250 ms is ignored, the pair at 750 and 1000 ms counts as
    // removal, and the pair of answers ending at 2000 ms gives Ready, even though the limit is
    // reached then. Without that pair, the same moment gives TimedOut.
    const Case cases[] = {
        {"a swap", true, {true, true, false, false, false, true, true}, {W, W, W, W, W, W, R}},
        {"the first servo, already there", false, {true, true}, {W, R}},
        // One lost reply is no unplugged servo, and a bounce no servo in.
        {"a glitch while it is still in",
         true,
         {true, false, true, false, false, true, false, true, true},
         {W, W, W, W, W, W, W, W, R}},
        // 2 s without a swap; the limit counts from the start of the wait.
        {"nobody takes it out",
         true,
         {true, true, true, true, true, true, true, true, true},
         {W, W, W, W, W, W, W, W, T}},
        {"taken out, nothing comes",
         true,
         {false, false, false, false, false, false, false, false, false},
         {W, W, W, W, W, W, W, W, T}},
    };
    for (const Case& c : cases) {
        // Any start will do, since the limit is measured from the time handed to the constructor.
        const auto start = ServoSwapWatch::Clock::time_point{} + 1h;
        ServoSwapWatch watch(c.servo_in_place, 2s, start);
        std::vector<Verdict> got;
        for (size_t i = 0; i < c.probes.size(); ++i)
            got.push_back(watch.observe(c.probes[i], start + i * 250ms));
        EXPECT_EQ(got, c.verdicts) << c.what;
    }
    // The phase changes after two misses even with no time between them: it counts probes, not
    // milliseconds.
    ServoSwapWatch watch(true, 60s, {});
    EXPECT_TRUE(watch.waiting_for_removal());
    watch.observe(false, {});
    watch.observe(false, {});
    EXPECT_FALSE(watch.waiting_for_removal());
}

}  // namespace
}  // namespace kelvo
