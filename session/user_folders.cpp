/*
 * Turns environment values, narrow or wide, into absolute paths through one template; an empty
 * path means no usable folder.
 */
#include "session/user_folders.h"

namespace kelvo {

namespace fs = std::filesystem;

namespace {

template <typename Char>
fs::path absolute_or_none(const Char* value) {
    // Must come first: a path cannot be built from nullptr.
    if (value == nullptr || *value == Char(0)) return {};
    fs::path folder(value);
    if (!folder.is_absolute()) return {};
    return folder;
}

}  // namespace

fs::path absolute_folder(const char* value) { return absolute_or_none(value); }

fs::path absolute_folder(const wchar_t* value) { return absolute_or_none(value); }

fs::path xdg_folder(const char* xdg_home, const char* home, const fs::path& under_home,
                    const fs::path& below) {
    if (const fs::path base = absolute_folder(xdg_home); !base.empty()) return base / below;
    // A relative xdg_home such as data ends up here: /home/u, .local/share and kelvo/backups give
    // /home/u/.local/share/kelvo/backups.
    if (const fs::path user = absolute_folder(home); !user.empty()) return user / under_home / below;
    return {};
}

}  // namespace kelvo
