// windows.h first: the other system headers build on it.
#include <windows.h>

#include <io.h>

#include <cerrno>
#include <thread>

#include "base/win32_command_line.h"
#include "base/win32_errno.h"
#include "cli/platform.h"
#include "files/file_io.h"

namespace kelvo::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    std::vector<std::string> out = wide_command_line();
    if (out.empty()) out.assign(argv, argv + argc);
    return out;
}

const char* port_mapping_text() {
    return "The port is COMn, the system's own \\\\.\\COMn (the Device Manager shows the\n"
           "adapter's number under \"Ports (COM & LPT)\"), or a device name such as\n"
           "\\\\.\\COM12.\n";
}

bool standard_output_is_terminal() {
    // A console, not merely a character device: NUL is one too, and takes
    // anything.
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

const char* ports_listing_unavailable() {
    return "on Windows the adapters are listed by the Device Manager, under \"Ports (COM & LPT)\", "
           "with the COM number of each; kelvo-cli ports reads Linux's sysfs";
}

// A pipe is read only as far as it holds bytes, so that waiting on one
// (for a writer that sends nothing yet) never blocks: the wait is slept in
// steps and the caller sees Ctrl+C between them. One that cannot be peeked
// into (as Wine shows a Unix pipe) is read as it comes, waiting in the
// read. A console is waited on until it has input; in its line mode the
// read then returns with a line, or with nothing when Ctrl+C ends it.
long long read_input(std::chrono::milliseconds wait, char* data, size_t size) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return InputEnded;
    DWORD want = size > 0x10000 ? 0x10000 : DWORD(size);
    switch (::GetFileType(in)) {
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) {
                if (::GetLastError() == ERROR_BROKEN_PIPE) return InputEnded;
                // A pipe that cannot be peeked into (Wine's view of a Unix
                // pipe) is read as it comes, waiting in the read.
                break;
            }
            if (available == 0) {
                std::this_thread::sleep_for(wait);
                return 0;
            }
            if (available < want) want = available;
            break;
        }
        case FILE_TYPE_CHAR:
            if (::WaitForSingleObject(in, DWORD(wait.count())) != WAIT_OBJECT_0) return 0;
            break;
        default: break;
    }
    DWORD n = 0;
    if (!::ReadFile(in, data, want, &n, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF || code == ERROR_OPERATION_ABORTED)
            return InputEnded;
        errno = errno_from_win32(code);
        return InputFailed;
    }
    return n == 0 ? InputEnded : (long long)n;
}

int read_input_char(std::chrono::milliseconds wait, char& c) {
    const long long n = read_input(wait, &c, 1);
    return n < 0 ? -1 : int(n);
}

int folder_writable(const std::filesystem::path& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // Callers turn the result into a message through the generic category, so the Windows code has
    // to become an errno first.
    if (attributes == INVALID_FILE_ATTRIBUTES) return errno_from_win32(::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
    // Whether files may be made there is found out by making one; the
    // folder's own read-only mark means nothing on Windows.
    return 0;
}

std::FILE* open_for_append(const std::string& path) { return ::_wfopen(utf8_path(path).c_str(), L"a+bN"); }

}  // namespace kelvo::cli
