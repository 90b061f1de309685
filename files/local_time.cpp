/*
 * Writes an instant as local ISO 8601 text with its offset from UTC. The time point overload gets
 * the local fields and the microseconds, then hands both to the overload that formats them. That
 * one finds the offset by counting the local fields as if they were UTC and subtracting the real
 * UTC seconds.
 */
#include "files/local_time.h"

#include <cstdio>
#include <cstdlib>

namespace kelvo {

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian
// calendar (month 1 to 12), for any year: the count of a civil date.
long long days_from_civil(long long year, unsigned month, unsigned day) {
    // Years run from March here, which puts the leap day last; January and February belong to the
    // year before.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
    // Days since 1 March: 1 May is month 2 counted from March, (153 * 2 + 2) / 5 = 61, the 31 + 30
    // days before it.
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<long long>(day_of_era) - 719468;
}

}  // namespace

std::string local_time_text(const std::tm& local, std::time_t utc, int micros) {
    const long long as_utc =
        days_from_civil(local.tm_year + 1900LL, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) *
            86400LL +
        local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    const long long offset_minutes = (as_utc - static_cast<long long>(utc)) / 60;
    // The sign is written apart, so hours and minutes must not be negative: -210 minutes gives
    // 210, then -03:30.
    const long long away = std::llabs(offset_minutes);
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (n < 0 || size_t(n) >= sizeof text) return {};
    std::string out(text, size_t(n));
    if (micros >= 0) {
        n = std::snprintf(text, sizeof text, ".%06d", micros);
        out.append(text, size_t(n));
    }
    n = std::snprintf(text, sizeof text, "%c%02lld:%02lld", offset_minutes < 0 ? '-' : '+', away / 60,
                      away % 60);
    out.append(text, size_t(n));
    return out;
}

std::string local_time_text(std::chrono::system_clock::time_point time, bool microseconds) {
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(time);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) return {};
    int micros = -1;
    if (microseconds) {
        // to_time_t may round; the microseconds count from the second it gave.
        const long long since =
            duration_cast<std::chrono::microseconds>(time - system_clock::from_time_t(t)).count();
        // Out of range would not fit the six digits, so it becomes 0.
        micros = since < 0 || since > 999999 ? 0 : int(since);
    }
    return local_time_text(local, t, micros);
}

}  // namespace kelvo
