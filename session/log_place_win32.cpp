// The log folder on Windows: kelvo under %LOCALAPPDATA%, the user's own
// folder for what a program keeps on this machine only.
#include <cstdlib>

#include "session/log_place.h"

namespace kelvo {

std::filesystem::path log_folder() {
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || *local == L'\0') return {};
    const std::filesystem::path folder(local);
    if (!folder.is_absolute()) return {};
    return folder / L"kelvo";
}

}  // namespace kelvo
