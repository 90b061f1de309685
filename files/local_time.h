// Local times as the logs write them: ISO 8601 with the offset from UTC in
// numbers (2026-05-01T12:34:56+02:00), the same on every system. The offset
// is worked out from the local time itself, never taken from strftime's %z,
// which the Windows C runtime fills with the zone's name.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace kelvo {

// The local time of time, to the second, with its offset:
// 2026-05-01T12:34:56+02:00. With microseconds, to the microsecond:
// 2026-05-01T12:34:56.001234+02:00. "" when the system cannot tell the
// local time.
std::string local_time_text(std::chrono::system_clock::time_point time, bool microseconds = false);

// The text of one instant: local as localtime gives it for utc, the
// instant in seconds since 1970-01-01T00:00:00Z; micros, 0 to 999999, is
// written as a fraction unless it is negative. The offset is local's
// fields read as a UTC time minus utc, whole minutes, as ±HH:MM.
std::string local_time_text(const std::tm& local, std::time_t utc, int micros = -1);

}  // namespace kelvo
