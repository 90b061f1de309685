// The open windows' files on Windows: each held open without delete
// sharing, so that no one else can remove it while its window lives, and
// removed by the system when the handle closes, however the program ends.
#include <windows.h>

#include <cstdlib>

#include "base/text_util.h"
#include "base/win32_errno.h"
#include "session/open_windows.h"
#include "session/user_folders.h"

namespace kelvo {

namespace fs = std::filesystem;

fs::path windows_folder() {
    const fs::path local = absolute_folder(::_wgetenv(L"LOCALAPPDATA"));
    return local.empty() ? local : local / L"kelvo" / L"windows";
}

unsigned long this_process_id() { return static_cast<unsigned long>(::GetCurrentProcessId()); }

bool hold_window_file(const fs::path& file, std::intptr_t& handle, std::string& why) {
    const HANDLE h =
        ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = errno_text(errno_from_win32(::GetLastError()));
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

void release_window_file(const fs::path&, std::intptr_t handle) {
    // The file goes as its handle closes.
    if (handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool window_file_held(const fs::path& file) {
    if (::DeleteFileW(file.c_str())) return false;
    const DWORD error = ::GetLastError();
    // A file that is gone, or that no one holds, was no live window's.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace kelvo
