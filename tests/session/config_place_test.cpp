/*
 * Checks the choice of the settings place in two layers: path decisions on fixed strings, then
 * rights and folder making on real temporary folders. config_folder turns two variable values into
 * the user's folder, choose_config_place combines that with the executable's path and a writable
 * flag, and prepare_config_place then acts on the ConfigPlace and returns a FileProblem. Checks
 * that hang on refused rights run through as_nobody, since root would pass them whatever the mode
 * bits say.
 */
#include "session/config_place.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

TEST(ConfigPlace, TheUsersFolderFollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A null stands for an unset variable. An empty expected path means no user folder can be
    // told, the value choose_config_place gets as its third argument further down.
    const Case cases[] = {
        {"/x/config", "/home/u", "/x/config/kelvo"},
        {nullptr, "/home/u", "/home/u/.config/kelvo"},
        {"", "/home/u", "/home/u/.config/kelvo"},
        {"relative/config", "/home/u", "/home/u/.config/kelvo"},  // a relative value counts as unset
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    // A null char pointer must not be streamed, so unset values are printed as text.
    for (const Case& c : cases)
        EXPECT_EQ(config_folder(c.xdg, c.home), fs::path(c.expected))
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(ConfigPlace, BesideTheExecutableWhenItsFolderIsWritableElseInTheUsersFolder) {
    ConfigPlace place = choose_config_place("/opt/kelvo/kelvo", true, "/home/u/.config/kelvo");
    EXPECT_TRUE(place.beside_executable);
    EXPECT_EQ(place.settings_file, fs::path("/opt/kelvo/kelvo.dat"));
    EXPECT_EQ(place.ports_parent, fs::path("/opt/kelvo"));

    // Installed: the same file name, in the user's folder, with ports/ there.
    place = choose_config_place("/usr/bin/kelvo", false, "/home/u/.config/kelvo");
    EXPECT_FALSE(place.beside_executable);
    EXPECT_EQ(place.settings_file, fs::path("/home/u/.config/kelvo/kelvo.dat"));
    EXPECT_EQ(place.ports_parent, fs::path("/home/u/.config/kelvo"));

    // No user folder can be told: beside the executable, where saving will
    // say why it failed.
    place = choose_config_place("/usr/bin/kelvo", false, "");
    // True although the writable flag was false: beside_executable tells where the file goes, not
    // that it can be written.
    EXPECT_TRUE(place.beside_executable);
    EXPECT_EQ(place.settings_file, fs::path("/usr/bin/kelvo.dat"));
}

TEST(ConfigPlace, TheSystemsProgramFoldersAreNeverPortable) {
    for (const char* folder :
         {"/usr/bin", "/usr/local/bin", "/usr/games", "/usr", "/bin", "/sbin", "/usr/bin/"})
        EXPECT_TRUE(system_program_folder(folder)) << folder;
    // Whole path parts count, not leading letters: /usr2/bin is not under /usr, and /usr/../home/u
    // leads to /home/u.
    for (const char* folder :
         {"/opt/kelvo", "/home/u/kelvo/build/bin", "/usr2/bin", "/binaries", "/tmp", "/", "/usr/../home/u"})
        EXPECT_FALSE(system_program_folder(folder)) << folder;
}

// Whether folder is writable, as the user nobody sees it.
bool writable_as_nobody(const fs::path& folder) {
    const auto seen =
        testing::as_nobody([&folder] { return std::string(folder_writable(folder) ? "1" : "0"); });
    // Without an answer this fails the test; the comparison below then yields false, which alone
    // would look like a refused folder.
    EXPECT_TRUE(seen.has_value());
    return seen == "1";
}

TEST(ConfigPlace, AReadOnlyProgramFolderIsNotWritableForAnOrdinaryUser) {
    testing::TempDir dir("place");
    // The user nobody must pass through this folder to reach the two below; otherwise both would
    // seem unwritable, whatever their own rights.
    fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const fs::path program = dir / "program";
    const fs::path open = dir / "open";
    fs::create_directories(program);
    fs::create_directories(open);
    // Rights are set after making the folders, because the umask limits what creation gives. This
    // one becomes 0755, the open one 0777.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(open, fs::perms::all);

    EXPECT_TRUE(folder_writable(dir.path)) << "our own folder";
    EXPECT_FALSE(folder_writable(dir / "missing"));
    EXPECT_FALSE(writable_as_nobody(program));
    EXPECT_TRUE(writable_as_nobody(open));
}

TEST(ConfigPlace, TheUsersFolderIsMadePrivateWhenMissing) {
    testing::TempDir dir("place");
    const ConfigPlace beside = choose_config_place(dir / "kelvo", true, dir / "config" / "kelvo");
    EXPECT_FALSE(prepare_config_place(beside).failed());
    EXPECT_FALSE(fs::exists(dir / "config")) << "nothing is made beside the executable";

    // Two folders missing, both made.
    const ConfigPlace user = choose_config_place("/usr/bin/kelvo", false, dir / "config" / "kelvo");
    EXPECT_FALSE(prepare_config_place(user).failed());
    for (const fs::path& made : {dir / "config", dir / "config" / "kelvo"}) {
        EXPECT_TRUE(fs::is_directory(made)) << made;
        // The parent made on the way must be 0700 too, not just the last folder.
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    }
    EXPECT_FALSE(prepare_config_place(user).failed()) << "again, when it is there";

    // A file where the folder should be: said, not thrown.
    const ConfigPlace blocked = choose_config_place("/usr/bin/kelvo", false, dir / "config" / "kelvo" / "x");
    // Relies on config/kelvo made above; the temporary stream closes at the end of this statement,
    // so the file is there before the call.
    std::ofstream(dir / "config" / "kelvo" / "x").put('x');
    EXPECT_EQ(prepare_config_place(blocked),
              (FileProblem{FileStep::MakeSettingsFolder, FileWhy::Errno,
                           (dir / "config" / "kelvo" / "x").string(), ENOTDIR, 0}));
}

// A settings folder that takes no file is known at the start, while the
// window can still say so: the settings file is named, refused.
TEST(ConfigPlace, ASettingsFolderThatTakesNoFileIsSaidAtTheStart) {
    testing::TempDir dir("place");
    fs::permissions(dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const fs::path folder = dir / "config" / "kelvo";
    fs::create_directories(folder);
    fs::permissions(dir / "config", fs::perms::all);
    // Mode 0705: others may enter and list but not create. The folder already exists, so the
    // expected step is WriteSettings rather than MakeSettingsFolder.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const ConfigPlace user = choose_config_place("/usr/bin/kelvo", false, folder);
    // The problem is flattened to text to come back through as_nobody, and the expected string
    // below must keep the same order and spaces.
    const auto seen = testing::as_nobody([&user] {
        const FileProblem problem = prepare_config_place(user);
        return std::to_string(int(problem.step)) + " " + problem.path + " " + std::to_string(problem.error);
    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, std::to_string(int(FileStep::WriteSettings)) + " " + (folder / "kelvo.dat").string() +
                         " " + std::to_string(EACCES));
}

}  // namespace
}  // namespace kelvo
