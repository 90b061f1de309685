// A window's program that ends without leaving the open windows, as a crash
// does: a POSIX child process stands in for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "session/open_windows.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A program that ends without leaving (a crash) leaves its file behind, which
// the next look removes; while it runs, it counts.
TEST(OpenWindowsCrash, AFileLeftByAProgramThatEndedIsRemovedAtTheNextLook) {
    const testing::TempDir dir("windows");
    const fs::path folder = dir / "windows";
    OpenWindows a(folder);
    ASSERT_EQ(a.enter(), "");
    int entered[2];
    int finish[2];
    ASSERT_EQ(::pipe(entered), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* crashing = new OpenWindows(folder);  // never destroyed: the program just ends
        const char ok = crashing->enter().empty() ? '1' : '0';
        (void)!::write(entered[1], &ok, 1);
        char go = 0;
        (void)!::read(finish[0], &go, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(entered[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_EQ(a.others(), 1) << "the other program's window is open";
    const char go = 'x';
    ASSERT_EQ(::write(finish[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "its file stays";
    EXPECT_EQ(a.others(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "and is gone now";
    for (int fd : {entered[0], entered[1], finish[0], finish[1]}) ::close(fd);

    // A window's file that nobody holds (left from before a restart) is no
    // window either; a file being made under another name is left alone.
    std::ofstream(folder / "window-1-2") << "";
    std::ofstream(folder / ".window-3-4") << "";
    EXPECT_EQ(a.others(), 0);
    EXPECT_FALSE(fs::exists(folder / "window-1-2"));
    EXPECT_TRUE(fs::exists(folder / ".window-3-4"));
}

}  // namespace
}  // namespace kelvo
