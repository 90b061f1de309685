/*
 * Checks how windows that are open at the same time count each other through one shared folder.
 * enter() makes the folder if need be and gives the window a file of its own there, others()
 * counts the other windows, and leave() or the destructor takes the window out again.
 */
#include "session/open_windows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

TEST(OpenWindows, TheFolderIsTheRuntimeFoldersElseTheStateFolders) {
    EXPECT_EQ(windows_folder("/run/user/1000", "/home/u/.local/state/kelvo"),
              fs::path("/run/user/1000/kelvo/windows"));
    EXPECT_EQ(windows_folder(nullptr, "/home/u/.local/state/kelvo"),
              fs::path("/home/u/.local/state/kelvo/windows"));
    // A relative runtime folder counts as none, so the state folder is used.
    EXPECT_EQ(windows_folder("relative", "/s"), fs::path("/s/windows"));
    EXPECT_EQ(windows_folder(nullptr, ""), fs::path());
}

TEST(OpenWindows, EachWindowSeesTheOthersWhileTheyAreOpen) {
    const testing::TempDir dir("windows");
    const fs::path folder = dir / "run" / "kelvo" / "windows";
    OpenWindows a(folder);
    EXPECT_EQ(a.others(), 0) << "a folder not made yet holds none";
    ASSERT_EQ(a.enter(), "");
    EXPECT_EQ(a.others(), 0);
    {
        OpenWindows b(folder);
        ASSERT_EQ(b.enter(), "");
        OpenWindows c(folder);
        ASSERT_EQ(c.enter(), "");
        EXPECT_NE(b.own_file(), c.own_file());
        EXPECT_EQ(a.others(), 2);
        EXPECT_EQ(b.others(), 2);
        // c leaves by hand, and its destructor still runs at the end of the block: leaving twice
        // must not disturb a's count.
        c.leave();
        EXPECT_EQ(a.others(), 1);
        EXPECT_EQ(b.others(), 1);
    }  // b goes with its object
    EXPECT_EQ(a.others(), 0);
    a.leave();
    EXPECT_TRUE(fs::is_empty(folder));
    // Without a folder a window is always the only one.
    OpenWindows none;
    EXPECT_EQ(none.enter(), "");
    EXPECT_EQ(none.others(), 0);
}

}  // namespace
}  // namespace kelvo
