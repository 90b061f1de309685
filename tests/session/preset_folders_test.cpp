/*
 * Checks where presets are looked for and what the shipped ones hold. The folder functions turn
 * environment values or a program's path into a folder, and give an empty path when they have
 * nothing to go by. The last test joins the two halves: it encodes a freshly started session's
 * editor and compares the blocks with the preset files found from the running program's own path.
 */
#include "session/preset_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/codec.h"
#include "session/paths.h"
#include "session/session.h"
#include "tests/support/fake_serial.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

TEST(PresetFolders, TheUsersFollowXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An empty or relative XDG value counts as unset and falls back to the home folder. A relative
    // home gives an empty path, so no preset folder ever depends on the working directory.
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/kelvo/presets"},
        {nullptr, "/home/u", "/home/u/.local/share/kelvo/presets"},
        {"", "/home/u", "/home/u/.local/share/kelvo/presets"},
        {"relative/data", "/home/u", "/home/u/.local/share/kelvo/presets"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(user_presets_folder(c.xdg, c.home), fs::path(c.expected))
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(PresetFolders, TheShippedOnesAreInTheDataFolderBesideThePrograms) {
    EXPECT_EQ(shipped_presets_folder("/usr/bin/kelvo"), fs::path("/usr/share/kelvo/presets"));
    EXPECT_EQ(shipped_presets_folder("/opt/kelvo/bin/kelvo-cli"), fs::path("/opt/kelvo/share/kelvo/presets"));
    EXPECT_EQ(shipped_presets_folder(""), fs::path());
}

// The presets the build ships are found from the build folder, as from an
// installed Kelvo's, and hold what the window shows before anything is
// opened: the ordinary servo's defaults, and the gyro servo's once the
// Gyro Servo button is clicked.
TEST(ShippedPresets, AreTheWindowsDefaults) {
    const PresetFolders folders = preset_folders_for_this_run();
    ASSERT_EQ(folders.shipped, shipped_presets_folder(executable_path()));
    // The user's folder is left empty, so a preset of the same name saved by whoever runs the test
    // cannot be read in place of the shipped one.
    const PresetStore store({{}, folders.shipped});

    SessionOptions options;
    options.device = std::make_unique<FakeSerial>();
    Session session(std::move(options));
    session.start();
    ConfigBlock ordinary{};
    EncodeBlock(session.editor(), ordinary);
    click(session.editor().gyro_button);
    ConfigBlock gyro{};
    EncodeBlock(session.editor(), gyro);
    // Were the two blocks equal, the loop below could not tell swapped preset files apart.
    ASSERT_NE(ordinary, gyro);

    for (const auto& [name, expected] :
         {std::pair{"servo-defaults", ordinary}, std::pair{"gyro-servo-defaults", gyro}}) {
        SCOPED_TRACE(name);
        ConfigBlock block{};
        const PresetResult read = store.read(name, block);
        ASSERT_TRUE(read.ok()) << int(read.problem.fault) << " in " << folders.shipped;
        EXPECT_TRUE(read.preset.shipped());
        EXPECT_EQ(block, expected);
    }
}

}  // namespace
}  // namespace kelvo
