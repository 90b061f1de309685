// Where the support log and the trace (files/support_log.h) are kept for
// this run, and whether the trace is asked for.
#pragma once

#include <filesystem>

namespace kelvo {

struct LogPlace {
    std::filesystem::path support_log;  // <folder>/kelvo.log; empty: no log
    std::filesystem::path trace;        // <folder>/kelvo-trace.log while tracing; empty: no trace
};

// The folder both go in: the user's state folder (session/last_folder.h),
// $XDG_STATE_HOME/kelvo/ (by default ~/.local/state/kelvo/), on Windows
// %LOCALAPPDATA%\kelvo\. Empty when it cannot be told.
std::filesystem::path log_folder();

// Whether the value of KELVO_TRACE (nullptr when unset) asks for the trace:
// any value but "" and "0".
bool trace_asked(const char* kelvo_trace);

// The place for this process: the support log always (when the folder can
// be told), the trace when traced or KELVO_TRACE asks for it.
LogPlace log_place_for_this_run(bool traced = false);

}  // namespace kelvo
