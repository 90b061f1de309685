// windows.h first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

#include "base/win32_command_line.h"

namespace kelvo {

namespace {

std::string utf8_from_wide(const wchar_t* text) {
    // The length -1 makes the count include the terminating NUL: "ab" gives 3, cut to 2 by the
    // resize below. 0 means failure and 1 an empty argument; both return an empty string.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

}  // namespace

std::vector<std::string> wide_command_line() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return {};
    std::vector<std::string> out;
    out.reserve(size_t(count));
    // Each argument is copied before LocalFree releases the block they all point into.
    for (int i = 0; i < count; ++i) out.push_back(utf8_from_wide(wide[i]));
    ::LocalFree(wide);
    return out;
}

}  // namespace kelvo
