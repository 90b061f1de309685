#include "session/recent_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session/state_files.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<fs::path>;
using testing::file_text;

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

TEST(RecentFilesFile, OneAbsolutePathALineNewestFirst) {
    const testing::TempDir dir("recent");
    const fs::path state = dir / "xdg" / "kelvo" / RecentFilesFile;
    const Files files{dir / "bench" / "瓦.svo", dir / "a b.svo"};
    EXPECT_EQ(write_recent_files(state, files), "");
    EXPECT_EQ(file_text(state), files[0].string() + "\n" + files[1].string() + "\n");
    EXPECT_EQ(read_recent_files(state), files);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "xdg" / "kelvo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a state folder is the user's alone";
}

TEST(RecentFilesFile, LinesThatAreNoFileOfTheListAreSkipped) {
    const testing::TempDir dir("recent");
    const fs::path state = dir / RecentFilesFile;
    struct Case {
        std::string text;
        Files expected;
    };
    const Case cases[] = {
        {"", {}},
        {"\n\n", {}},
        {"relative.svo\n/a.svo\n", {"/a.svo"}},
        {"/a.svo\r\n/b.svo", {"/a.svo", "/b.svo"}},               // CR LF, and no line end at the end
        {"/a.svo\n/x/../a.svo\n/b.svo\n", {"/a.svo", "/b.svo"}},  // the same file twice
        {std::string("/a\0b.svo\n/c.svo\n", 16), {"/c.svo"}},
        {"/1\n/2\n/3\n/4\n/5\n/6\n/7\n/8\n/9\n", {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
    };
    for (const Case& c : cases) {
        write_text(state, c.text);
        EXPECT_EQ(read_recent_files(state), c.expected) << c.text;
    }
    // Anything much larger than a list, or no file at all, holds none.
    write_text(state, "/a.svo\n" + std::string(StateFileMaxBytes, 'x'));
    EXPECT_TRUE(read_recent_files(state).empty());
    fs::remove(state);
    fs::create_directory(state);
    EXPECT_TRUE(read_recent_files(state).empty());
    EXPECT_TRUE(read_recent_files(dir / "missing").empty());
}

TEST(RecentFilesList, NewestFirstAtMostEightAndOnce) {
    const testing::TempDir dir("recent");
    RecentFiles recent(dir / RecentFilesFile);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(recent.note(dir / (std::to_string(i) + ".svo")), "");
    Files expected;
    for (int i = 10; i > 10 - int(RecentFilesKept); --i)
        expected.push_back(dir / (std::to_string(i) + ".svo"));
    EXPECT_EQ(recent.files(), expected);
    // A file used again moves to the front, once.
    recent.note(dir / "5.svo");
    const Files now = recent.files();
    EXPECT_EQ(now.front(), dir / "5.svo");
    EXPECT_EQ(std::count(now.begin(), now.end(), dir / "5.svo"), 1);
    EXPECT_EQ(now.size(), RecentFilesKept);
    // The next run reads what this one left.
    EXPECT_EQ(RecentFiles(dir / RecentFilesFile).files(), now);
    recent.forget(dir / "5.svo");
    EXPECT_EQ(RecentFiles(dir / RecentFilesFile).files().front(), dir / "10.svo");
}

// Two windows at once: each change is made over the list as the other left
// it, so neither loses the other's files.
TEST(RecentFilesList, TwoWindowsKeepEachOthersFiles) {
    const testing::TempDir dir("recent");
    RecentFiles a(dir / RecentFilesFile);
    RecentFiles b(dir / RecentFilesFile);
    a.note(dir / "a1.svo");
    b.note(dir / "b1.svo");
    a.note(dir / "a2.svo");
    EXPECT_EQ(b.files(), (Files{dir / "a2.svo", dir / "b1.svo", dir / "a1.svo"}));
    b.forget(dir / "a1.svo");
    EXPECT_EQ(a.files(), (Files{dir / "a2.svo", dir / "b1.svo"}));
}

TEST(RecentFilesList, AStateFileThatCannotBeWrittenOnlyLosesTheMemoryBetweenRuns) {
    const testing::TempDir dir("recent");
    write_text(dir / "file", "x");  // a file where the state folder should be
    RecentFiles recent(dir / "file" / RecentFilesFile);
    EXPECT_NE(recent.note(dir / "a.svo"), "");
    EXPECT_NE(recent.note(dir / "b.svo"), "");
    EXPECT_EQ(recent.files(), (Files{dir / "b.svo", dir / "a.svo"}));
    // Without a state file at all, the list lives in memory.
    RecentFiles memory;
    EXPECT_EQ(memory.note("/x/a.svo"), "");
    EXPECT_EQ(memory.files(), (Files{"/x/a.svo"}));
    EXPECT_EQ(memory.forget("/x/a.svo"), "");
    EXPECT_TRUE(memory.files().empty());
}

}  // namespace
}  // namespace kelvo
