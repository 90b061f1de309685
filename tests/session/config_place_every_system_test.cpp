// Where the settings are kept, as each system tells it: the rights on a
// folder and the user's own configuration folder, checked the same way on
// Linux and on Windows (under Wine).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "files/file_io.h"
#include "session/backups.h"
#include "session/config_place.h"
#include "session/last_folder.h"
#include "session/paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

#ifdef _WIN32
constexpr const char* UserFolderVariable = "APPDATA";
#else
constexpr const char* UserFolderVariable = "XDG_CONFIG_HOME";
#endif

TEST(ConfigPlaceOnEverySystem, AFolderIsWritableOnlyWhenFilesCanBeMadeThere) {
    testing::TempDir dir("place");
    EXPECT_TRUE(folder_writable(dir.path));
    EXPECT_FALSE(folder_writable(dir / "missing"));
    testing::put(dir / "a-file", "x");
    EXPECT_FALSE(folder_writable(dir / "a-file"));
    EXPECT_FALSE(folder_writable(fs::path()));
    // Asking leaves nothing behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(ConfigPlaceOnEverySystem, TheUserFolderComesFromTheSystemsOwnVariable) {
    testing::TempDir dir("place");
    {
        const ScopedEnv variable(UserFolderVariable, dir.path.string().c_str());
        EXPECT_EQ(user_config_folder(), dir / "kelvo");
    }
    {
        // A relative value says nothing about where the user's folder is:
        // Windows has none then, Linux falls back to HOME.
        const ScopedEnv variable(UserFolderVariable, "relative");
#ifdef _WIN32
        EXPECT_EQ(user_config_folder(), fs::path());
#else
        EXPECT_EQ(user_config_folder(), config_folder(nullptr, std::getenv("HOME")));
#endif
    }
}

// The test program's folder in the build tree takes files, so a run from
// there is portable: its settings sit beside it.
TEST(ConfigPlaceOnEverySystem, AProgramInAWritableFolderKeepsItsSettingsBesideIt) {
    const fs::path exe = executable_path();
    ASSERT_FALSE(exe.empty());
    const ConfigPlace place = config_place_for_this_run();
    EXPECT_TRUE(place.beside_executable);
    EXPECT_EQ(place.settings_file, settings_file_path(exe));
    EXPECT_EQ(place.ports_parent, exe.parent_path());
}

TEST(PlacesOnEverySystem, TheExecutablesPathNamesThisProgram) {
    std::string error;
    const fs::path exe = executable_path(&error);
    ASSERT_FALSE(exe.empty()) << error;
    EXPECT_TRUE(exe.is_absolute()) << path_text(exe);
    EXPECT_EQ(path_text(exe.stem()), "session_tests");
    EXPECT_TRUE(fs::is_regular_file(exe)) << path_text(exe);
    EXPECT_EQ(settings_file_path(exe).parent_path(), exe.parent_path());
    EXPECT_EQ(path_text(settings_file_path(exe).filename()), "session_tests.dat");
}

// The backups and the file dialogs' state go where the system keeps a user's
// own files on this computer: the XDG data and state folders on Linux,
// %LOCALAPPDATA%\kelvo on Windows, which has neither those variables nor HOME.
TEST(UserFoldersOnEverySystem, BackupsAndStateGoWhereTheSystemKeepsAUsersLocalFiles) {
    testing::TempDir dir("folders");
#ifdef _WIN32
    {
        const ScopedEnv local("LOCALAPPDATA", dir.path.string().c_str());
        EXPECT_EQ(backups_folder(), dir / "kelvo" / "backups");
        EXPECT_EQ(state_folder(), dir / "kelvo");
    }
    for (const std::optional<std::string>& value :
         {std::optional<std::string>("relative"), std::optional<std::string>()}) {
        const ScopedEnv local("LOCALAPPDATA", value ? value->c_str() : nullptr);
        EXPECT_EQ(backups_folder(), fs::path()) << value.value_or("(unset)");
        EXPECT_EQ(state_folder(), fs::path()) << value.value_or("(unset)");
    }
#else
    const ScopedEnv data("XDG_DATA_HOME", (dir / "data").string().c_str());
    const ScopedEnv state("XDG_STATE_HOME", (dir / "state").string().c_str());
    EXPECT_EQ(backups_folder(), dir / "data" / "kelvo" / "backups");
    EXPECT_EQ(state_folder(), dir / "state" / "kelvo");
#endif
}

// The file dialogs' last folder is kept and read back on every system, its
// state folder made when missing.
TEST(UserFoldersOnEverySystem, TheLastFolderIsKeptAndReadBack) {
    testing::TempDir dir("folders");
    const fs::path bench = dir / "bench";
    fs::create_directories(bench);
    const fs::path state_file = dir / "state" / "kelvo" / LastFolderFile;
    EXPECT_EQ(write_last_folder(state_file, bench), "");
    EXPECT_EQ(read_last_folder(state_file), bench);
}

}  // namespace
}  // namespace kelvo
