// The link's results as the tests write and GoogleTest prints them, so that
// a failed comparison says "Taken, 4 bytes" rather than a dump of the
// struct's bytes.
#pragma once

#include <ostream>

#include "link/frame.h"
#include "link/port.h"

namespace kelvo {

// The text comes from a string literal, so the pointer stays valid for the whole run and nobody
// frees it.
inline const char* status_name(FrameStatus s) {
    switch (s) {
        case FrameStatus::Taken: return "Taken";
        case FrameStatus::Nothing: return "Nothing";
        case FrameStatus::Rejected: return "Rejected";
        case FrameStatus::TimedOut: return "TimedOut";
    }
    // Reached by a value with no case above, such as one cast from an integer; an enumerator added
    // later prints this until it gets its own case.
    return "(not a FrameStatus)";
}

inline const char* status_name(ReceiveStatus s) {
    switch (s) {
        case ReceiveStatus::Received: return "Received";
        case ReceiveStatus::PortClosed: return "PortClosed";
        case ReceiveStatus::NoReply: return "NoReply";
    }
    return "(not a ReceiveStatus)";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the types they print, not in testing below.
inline void PrintTo(FrameStatus s, std::ostream* os) { *os << status_name(s); }
inline void PrintTo(ReceiveStatus s, std::ostream* os) { *os << status_name(s); }
inline void PrintTo(const FrameResult& r, std::ostream* os) {
    *os << status_name(r.status) << ", " << r.count << " bytes";
}
inline void PrintTo(const ReceiveResult& r, std::ostream* os) {
    *os << status_name(r.status) << ", " << r.count << " bytes";
}

namespace testing {

constexpr FrameResult taken(int count) { return {FrameStatus::Taken, count}; }
// Only the status is given, so count takes the default FrameResult gives it, or zero if it gives
// none.
constexpr FrameResult nothing_waiting{FrameStatus::Nothing};
constexpr FrameResult rejected{FrameStatus::Rejected};
constexpr FrameResult timed_out{FrameStatus::TimedOut};

constexpr ReceiveResult received(int count) { return {ReceiveStatus::Received, count}; }
constexpr ReceiveResult port_closed{ReceiveStatus::PortClosed};
constexpr ReceiveResult no_reply{ReceiveStatus::NoReply};

}  // namespace testing

}  // namespace kelvo
