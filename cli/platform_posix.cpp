/*
 * Gives the command line its terminal, input and folder checks through POSIX calls. Input is
 * awaited with poll and read only once that reports it ready, so a caller that loops gets control
 * back between waits. The one-character reader goes the same way.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "cli/platform.h"

namespace kelvo::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

const char* port_mapping_text() {
    return "The port is COMn through the same mapping as the window (ports/COMn beside\n"
           "the program, or in ~/.config/kelvo/ for an installed program or one whose\n"
           "folder cannot be written to; else /dev/ttyUSB<n-1>, else /dev/ttyACM<n-1>),\n"
           "or a device path. ";
}

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

const char* ports_listing_unavailable() { return nullptr; }

long long read_input(std::chrono::milliseconds wait, char* data, size_t size) {
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
        // A signal during the poll starts the wait over at its full length; it is not reported to
        // the caller here.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return InputFailed;
        if (ready == 0) return 0;
        const ssize_t n = ::read(STDIN_FILENO, data, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
        if (n < 0) return InputFailed;
        // 0 already means that nothing came yet, so the end of input needs a value of its own.
        return n == 0 ? InputEnded : n;
    }
}

int read_input_char(std::chrono::milliseconds wait, char& c) {
    const long long n = read_input(wait, &c, 1);
    return n < 0 ? -1 : int(n);
}

int folder_writable(const std::filesystem::path& folder) {
    // Making a file in a folder takes search permission as well as write permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::FILE* open_for_append(const std::string& path) { return std::fopen(path.c_str(), "a+e"); }

}  // namespace kelvo::cli
