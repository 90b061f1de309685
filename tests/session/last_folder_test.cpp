#include "session/last_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "session/session.h"
#include "tests/support/fake_serial.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

using testing::file_text;
using testing::put;

TEST(StateFolder, FollowsXdgStateHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An XDG value that is unset, empty or relative falls back to HOME with .local/state below it.
    // If HOME is no absolute path either, the result is the empty path: there is no state folder.
    const Case cases[] = {
        {"/x/state", "/home/u", "/x/state/kelvo"},
        {nullptr, "/home/u", "/home/u/.local/state/kelvo"},
        {"", "/home/u", "/home/u/.local/state/kelvo"},
        {"relative/state", "/home/u", "/home/u/.local/state/kelvo"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
        {"/x/state", nullptr, "/x/state/kelvo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state_folder(c.xdg, c.home), fs::path(c.expected))
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(LastFolderFile, WritesOneLineAndReadsItBack) {
    const testing::TempDir dir("state");
    // Missing parents are made, the state folder private to the user.
    const fs::path state = dir / "xdg" / "kelvo" / LastFolderFile;
    const fs::path folder = dir / "servos on the bench" / "瓦";
    EXPECT_EQ(write_last_folder(state, folder), "");
    EXPECT_EQ(file_text(state), "last_folder=" + folder.string() + "\n");
    EXPECT_EQ(read_last_folder(state), folder);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "xdg" / "kelvo").c_str(), &st), 0);
    // The mask drops the file type bits. The mode has to be set on purpose: a folder made with the
    // default 0777 under a umask of 022 would end up as 0755.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second write replaces the file whole and leaves nothing beside it.
    EXPECT_EQ(write_last_folder(state, dir.path), "");
    EXPECT_EQ(file_text(state), "last_folder=" + dir.path.string() + "\n");
    // A temporary file left over from the replacement would make this count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(state.parent_path()), fs::directory_iterator()), 1);
}

TEST(LastFolderFile, OddContentsGiveNoFolder) {
    const testing::TempDir dir("state");
    const fs::path state = dir / LastFolderFile;
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"last_folder=", ""},
        {"last_folder=relative/servos", ""},
        {"/home/u/servos\n", ""},                                       // no key
        {"LAST_FOLDER=/home/u\n", ""},                                  // keys are exact
        {"last_folder=/home/u\r\n", "/home/u"},                         // CR LF, as an editor may leave
        {"window=3\nlast_folder=/a\nlast_folder=/b\n", "/b"},           // unknown keys skipped, last wins
        {"last_folder=/a\nlast_folder=nowhere\n", ""},                  // a bad last line spoils the key
        {std::string("last_folder=/a\0b\n", 17), ""},                   // a NUL is no path
        {"last_folder=/a\n" + std::string(70 * 1024, 'x') + "\n", ""},  // too large to be ours
    };
    for (const Case& c : cases) {
        put(state, c.text);
        EXPECT_EQ(read_last_folder(state), fs::path(c.expected)) << c.text.substr(0, 60);
    }
    fs::remove(state);
    EXPECT_EQ(read_last_folder(state), fs::path()) << "a missing file";
    fs::create_directory(state);
    EXPECT_EQ(read_last_folder(state), fs::path()) << "a folder in its place";
}

TEST(LastFolderFile, RefusesWhatItCannotKeep) {
    const testing::TempDir dir("state");
    // A regular file where the state folder should be: the folder cannot be
    // made, and nothing throws.
    put(dir / "blocked", "x");
    const std::string blocked = write_last_folder(dir / "blocked" / "kelvo" / LastFolderFile, dir.path);
    EXPECT_NE(blocked.find("cannot make the state folder"), std::string::npos) << blocked;
    EXPECT_EQ(read_last_folder(dir / "blocked" / "kelvo" / LastFolderFile), fs::path());

    const fs::path state = dir / LastFolderFile;
    EXPECT_NE(write_last_folder(state, "relative"), "");
    EXPECT_NE(write_last_folder(state, dir / "two\nlines"), "");
    EXPECT_FALSE(fs::exists(state)) << "a folder that cannot be read back is not written";
}

TEST(LastFolder, StartsWhereTheLastFileWasChosen) {
    const testing::TempDir dir("state");
    const fs::path state = dir / "state" / LastFolderFile;
    const fs::path bench = dir / "bench";
    const fs::path other = dir / "other";
    fs::create_directories(bench);
    fs::create_directories(other);

    LastFolder run1(state);
    run1.load();
    EXPECT_EQ(run1.start_folder("ervo.svo"), fs::path()) << "nothing remembered: the dialog's default";
    // No a.svo exists in bench: the folder is taken from the path alone.
    EXPECT_EQ(run1.remember(bench / "a.svo"), "");
    EXPECT_EQ(run1.start_folder("Servo"), bench) << "a bare name starts in the last folder";
    EXPECT_EQ(run1.start_folder(other / "b.svo"), other) << "a file chosen earlier keeps its own folder";
    // The order of choice is the file's own folder if it exists, then the remembered one if it
    // exists, then the empty path.
    EXPECT_EQ(run1.start_folder(dir / "gone" / "c.svo"), bench) << "its folder went away";

    // The next run starts there too.
    LastFolder run2(state);
    run2.load();
    EXPECT_EQ(run2.folder(), bench);
    EXPECT_EQ(run2.start_folder("Servo"), bench);

    // A remembered folder that went away gives the dialog's default.
    fs::remove_all(bench);
    // bench was still there when run2 loaded, so existence has to be tested at each call and not
    // just in load.
    EXPECT_EQ(run2.start_folder("Servo"), fs::path());
}

TEST(LastFolder, RemembersForTheRunWhenTheStateFolderCannotBeWritten) {
    const testing::TempDir dir("state");
    put(dir / "blocked", "x");
    LastFolder run(dir / "blocked" / LastFolderFile);
    run.load();
    EXPECT_NE(run.remember(dir / "a.svo"), "");
    EXPECT_EQ(run.start_folder("Servo"), dir.path);

    // No state file at all (the command line): nothing is written anywhere.
    LastFolder none;
    none.load();
    EXPECT_EQ(none.remember(dir / "sub" / "a.svo"), "");
    EXPECT_EQ(none.folder(), dir / "sub");
}

// The session reads the folder when the window starts, and keeps it out of
// the settings file.
TEST(LastFolder, SessionReadsItAtStartAndNeverInTheSettingsFile) {
    const testing::TempDir dir("state");
    const fs::path bench = dir / "bench";
    fs::create_directories(bench);
    ASSERT_EQ(write_last_folder(dir / "state" / LastFolderFile, bench), "");

    SessionOptions options;
    options.settings_file = dir / "kelvo.dat";
    options.ports_parent = dir.path;
    options.device = std::make_unique<FakeSerial>();
    options.state_folder = dir / "state";
    Session session(std::move(options));
    session.start();
    EXPECT_EQ(session.last_folder().start_folder("Servo"), bench);
    session.last_folder().remember(dir / "x.svo");
    session.settings().changed = true;
    session.finish();
    EXPECT_EQ(read_last_folder(dir / "state" / LastFolderFile), dir.path);
    EXPECT_EQ(file_text(dir / "kelvo.dat").find(dir.path.string()), std::string::npos);
}

}  // namespace
}  // namespace kelvo
