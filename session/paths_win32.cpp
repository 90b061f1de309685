/*
 * Asks Windows for the executable's path with a buffer that grows until the answer fits, and names
 * the manual from the folder it finds.
 */
#include <windows.h>

#include <string>

#include "base/text_util.h"
#include "base/win32_errno.h"
#include "session/paths.h"

namespace kelvo {

std::filesystem::path executable_path(std::string* error) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            if (error)
                *error =
                    "cannot find the executable's path: " + errno_text(errno_from_win32(::GetLastError()));
            return {};
        }
        // A path that filled the buffer may have been cut short.
        if (n < buffer.size()) {
            // n leaves out the terminating NUL; the unused tail must go, or its NULs would become
            // part of the path.
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        // The size doubles from MAX_PATH, 260, 520 and so on to 33280, the first to reach this
        // bound; an answer that fills even that is given up.
        if (buffer.size() >= 32768) {
            if (error) *error = "cannot find the executable's path: it is too long";
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path manual_file() {
    const std::filesystem::path exe = executable_path();
    return exe.empty() ? exe : exe.parent_path() / L"README.txt";
}

}  // namespace kelvo
