// The rights on the executable's folder, found by trying, and the user's
// configuration folder under %APPDATA%.
#include <windows.h>

#include <cstdlib>
#include <cwctype>
#include <string>
#include <system_error>

#include "session/config_place.h"
#include "session/user_folders.h"

namespace kelvo {

bool folder_writable(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    // Windows' rights are lists, read-only folders under Program Files
    // included: making a file is the one answer that holds.
    const std::wstring probe =
        (folder / (L"kelvo-write-check-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp")).wstring();
    const HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

namespace {

std::wstring lower(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    return text;
}

// Whether folder is top or lies under it, letters compared without case.
bool within(const std::filesystem::path& folder, const std::filesystem::path& top) {
    if (top.empty()) return false;
    const std::filesystem::path rel =
        std::filesystem::path(lower(folder.lexically_normal().wstring()))
            .lexically_relative(std::filesystem::path(lower(top.lexically_normal().wstring())));
    return !rel.empty() && *rel.begin() != L"..";
}

}  // namespace

bool installed_program_folder(const std::filesystem::path& folder) {
    for (const wchar_t* variable : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"})
        if (within(folder, absolute_folder(::_wgetenv(variable)))) return true;
    const std::filesystem::path local = absolute_folder(::_wgetenv(L"LOCALAPPDATA"));
    return !local.empty() && within(folder, local / L"Programs");
}

std::filesystem::path user_config_folder() {
    const std::filesystem::path appdata = absolute_folder(::_wgetenv(L"APPDATA"));
    return appdata.empty() ? appdata : appdata / L"kelvo";
}

}  // namespace kelvo
