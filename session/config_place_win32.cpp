// The rights on the executable's folder, found by trying, and the user's
// configuration folder under %APPDATA%.
#include <windows.h>

#include <cstdlib>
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

std::filesystem::path user_config_folder() {
    const std::filesystem::path appdata = absolute_folder(::_wgetenv(L"APPDATA"));
    return appdata.empty() ? appdata : appdata / L"kelvo";
}

}  // namespace kelvo
