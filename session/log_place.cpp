/*
 * Builds the paths of the support log and the trace for this process; when the folder cannot be
 * told, both stay empty.
 */
#include "session/log_place.h"

#include <cstdlib>
#include <string_view>

#include "files/support_log.h"
#include "session/last_folder.h"

namespace kelvo {

std::filesystem::path log_folder() { return state_folder(); }

bool trace_asked(const char* kelvo_trace) {
    if (kelvo_trace == nullptr) return false;
    const std::string_view value = kelvo_trace;
    // So "off", "no" and "00" also ask for the trace.
    return !value.empty() && value != "0";
}

LogPlace log_place_for_this_run(bool traced) {
    LogPlace place;
    const std::filesystem::path folder = log_folder();
    if (folder.empty()) return place;
    place.support_log = folder / SupportLogFile;
    if (traced || trace_asked(std::getenv("KELVO_TRACE"))) place.trace = folder / TraceFile;
    return place;
}

}  // namespace kelvo
