// The logs' times on every system: the offset from UTC in numbers, worked
// out from the local time (the Windows C runtime's %z gives a zone's name,
// which left every time empty there).

#include "files/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

namespace kelvo {
namespace {

using namespace std::chrono;

// The broken-down fields of a civil time, as localtime gives them.
std::tm fields(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::time_t utc(year_month_day day, hours h, minutes m, seconds s = seconds{0}) {
    return system_clock::to_time_t(sys_days{day} + h + m + s);
}

// Local times of one instant or another in zones east and west of
// Greenwich, by whole hours and not, across a day, a month and a year.
TEST(LocalTime, TheOffsetIsTheLocalTimeLessTheInstantInHoursAndMinutes) {
    struct Case {
        std::tm local;
        std::time_t instant;
        const char* text;
    };
    const Case cases[] = {
        {fields(2026, 5, 1, 20, 4, 5), utc(2026y / May / 1, 12h, 4min, 5s), "2026-05-01T20:04:05+08:00"},
        {fields(2026, 5, 1, 12, 4, 5), utc(2026y / May / 1, 12h, 4min, 5s), "2026-05-01T12:04:05+00:00"},
        {fields(2026, 1, 15, 8, 34, 0), utc(2026y / January / 15, 12h, 4min), "2026-01-15T08:34:00-03:30"},
        {fields(2026, 1, 15, 17, 49, 0), utc(2026y / January / 15, 12h, 4min), "2026-01-15T17:49:00+05:45"},
        // The local day before the UTC one, over a year's end.
        {fields(2025, 12, 31, 23, 30, 0), utc(2026y / January / 1, 4h, 30min), "2025-12-31T23:30:00-05:00"},
        // The local day after, over a leap day.
        {fields(2024, 3, 1, 1, 0, 0), utc(2024y / February / 29, 11h, 0min), "2024-03-01T01:00:00+14:00"},
        {fields(1970, 1, 1, 0, 0, 0), utc(1969y / December / 31, 23h, 0min), "1970-01-01T00:00:00+01:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(local_time_text(c.local, c.instant), c.text);
}

TEST(LocalTime, MicrosecondsGoBetweenTheSecondsAndTheOffset) {
    const std::tm local = fields(2026, 5, 1, 14, 4, 5);
    const std::time_t instant = utc(2026y / May / 1, 12h, 4min, 5s);
    EXPECT_EQ(local_time_text(local, instant, 1234), "2026-05-01T14:04:05.001234+02:00");
    EXPECT_EQ(local_time_text(local, instant, 0), "2026-05-01T14:04:05.000000+02:00");
    EXPECT_EQ(local_time_text(local, instant, 999999), "2026-05-01T14:04:05.999999+02:00");
}

// What this system's clock and zone give: the form, and the offset that
// brings the local time back to the instant.
TEST(LocalTime, TheSystemsOwnLocalTimeHasANumericOffsetThatMatchesTheClock) {
    const system_clock::time_point now = floor<seconds>(system_clock::now()) + 250ms;
    for (const bool micros : {false, true}) {
        SCOPED_TRACE(micros ? "to the microsecond" : "to the second");
        const std::string text = local_time_text(now, micros);
        const std::regex form(micros
                                  ? R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.250000([+-])(\d\d):(\d\d))"
                                  : R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)([+-])(\d\d):(\d\d))");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, form)) << text;
        const auto number = [&m](int i) { return std::atoi(m[i].str().c_str()); };
        const year_month_day day{year{number(1)}, month{unsigned(number(2))},
                                 std::chrono::day{unsigned(number(3))}};
        ASSERT_TRUE(day.ok()) << text;
        const minutes offset = hours{number(8)} + minutes{number(9)};
        const sys_seconds read_back = sys_days{day} + hours{number(4)} + minutes{number(5)} +
                                      seconds{number(6)} - (m[7] == "-" ? -offset : offset);
        EXPECT_EQ(read_back, floor<seconds>(now)) << text;
    }
}

}  // namespace
}  // namespace kelvo
