#include "session/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string shown(const char* value) { return value ? "\"" + std::string(value) + "\"" : "(unset)"; }

// The rule every user folder follows: a variable counts only when it holds
// an absolute path; otherwise it is as good as unset.
TEST(UserFolders, AVariableCountsOnlyWhenItHoldsAnAbsolutePath) {
    // Absolute on every system (a bare "/data" has no drive on Windows).
    const fs::path data = fs::absolute("xdg-data");
    const fs::path home = fs::absolute("home-of-ada");
    const std::string d = data.string();
    const std::string h = home.string();
    const fs::path from_home = home / ".local" / "share" / "kelvo";
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    } cases[] = {
        {d.c_str(), h.c_str(), data / "kelvo"},
        {d.c_str(), nullptr, data / "kelvo"},
        {d.c_str(), "relative-home", data / "kelvo"},
        {nullptr, h.c_str(), from_home},
        {"", h.c_str(), from_home},
        {"xdg-data", h.c_str(), from_home},
        {"./xdg-data", h.c_str(), from_home},
        {"../xdg-data", h.c_str(), from_home},
        {"xdg-data", nullptr, {}},
        {nullptr, "home-of-ada", {}},
        {nullptr, "", {}},
        {"", "", {}},
        {nullptr, nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xdg_folder(c.xdg, c.home, fs::path(".local") / "share", "kelvo"), c.expected)
            << shown(c.xdg) << " / " << shown(c.home);

    // One variable alone, as Windows' %APPDATA% and %LOCALAPPDATA% are read.
    EXPECT_EQ(absolute_folder(d.c_str()), data);
    EXPECT_EQ(absolute_folder(data.wstring().c_str()), data);
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "xdg-data", "./xdg-data"})
        EXPECT_EQ(absolute_folder(ignored), fs::path()) << shown(ignored);
    for (const wchar_t* ignored : {static_cast<const wchar_t*>(nullptr), L"", L"xdg-data", L".\\xdg-data"})
        EXPECT_EQ(absolute_folder(ignored), fs::path());
}

}  // namespace
}  // namespace kelvo
