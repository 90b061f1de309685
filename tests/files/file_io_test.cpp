// replace_file's clean-up of the temporary files that killed saves left.
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::put;
using testing::TempDir;

TEST(ReplaceFile, RemovesOnlyItsOwnStaleTemporaryFiles) {
    TempDir dir("file-io");
    const fs::path target = dir / "bench.svo";
    put(target, "old");
    struct Case {
        const char* name;
        bool removed;
    } cases[] = {
        {"bench.svo.kelvo-save-AbC123", true},
        {"bench.svo.kelvo-save-zzzzzz", true},
        {"bench.svo.kelvo-save-000000", true},
        {"bench.svo.kelvo-save-Q9x0Lm", true},
        // The user's own files beside it, however much they look like a
        // name with six letters after it.
        {"bench.svo.backup", false},
        {"bench.svo.000001", false},
        {"bench.svo.AbC123", false},
        {"bench.svo.kelvo-save-AbC12", false},    // five characters
        {"bench.svo.kelvo-save-AbC1234", false},  // seven
        {"bench.svo.kelvo-save-AbC-12", false},   // not mkstemp's alphabet
        {"bench.svo.kelvo-save-AbC_12", false},
        {"bench.svo.kelvo-save-AbC 12", false},
        {"bench.svo.kelvo-save-\xC3\x84"
         "bC12",
         false},  // a non-ASCII letter (7 bytes)
        {"bench.svo.kelvo-save-\xC3\x84"
         "bC1",
         false},  // six bytes, but not ASCII
        {"bench.svo.kelvo-saveXAbC123", false},
        {"bench.svokelvo-save-AbC123", false},    // no dot
        {"xbench.svo.kelvo-save-AbC123", false},  // another file's name
        {"bench.sv.kelvo-save-AbC123", false},
        {"Bench.svo.kelvo-save-AbC123", false},
        {"other.svo.kelvo-save-AbC123", false},
        {"bench.svo", false},                        // the file itself
        {"sub/bench.svo.kelvo-save-AbC123", false},  // another folder
    };
    for (const Case& c : cases)
        if (fs::path(c.name) != "bench.svo") put(dir / c.name, "stale");
    fs::create_directory(dir / "bench.svo.kelvo-save-Dir123");
    put(dir / "elsewhere", "kept");
    fs::create_symlink(dir / "elsewhere", dir / "bench.svo.kelvo-save-Lnk123");

    ASSERT_EQ(replace_file(target, "new"), 0);
    EXPECT_EQ(file_text(target), "new");
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir / c.name), c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / "bench.svo.kelvo-save-Dir123")) << "a folder is no temporary file";
    EXPECT_TRUE(fs::is_symlink(dir / "bench.svo.kelvo-save-Lnk123")) << "a link is no temporary file";
    EXPECT_EQ(file_text(dir / "elsewhere"), "kept");
}

// A name too long for the mark and six letters after it gives its
// temporary files a shorter beginning, cut where a character begins; the
// clean-up knows them by that.
TEST(ReplaceFile, ALongNamesTemporaryFilesBeginWithItsFirstBytes) {
    const std::string ascii(255, 'x');
    EXPECT_EQ(save_temp_stem(ascii), ascii.substr(0, 237));
    EXPECT_EQ(save_temp_stem(ascii.substr(0, 237)), ascii.substr(0, 237)) << "a name that fits is kept";
    std::string wide;
    for (int i = 0; i < 85; ++i) wide += "\xE4\xBC\xBA";  // 伺, 255 bytes
    EXPECT_EQ(save_temp_stem(wide), wide.substr(0, 237)) << "237 is a character's start";
    const std::string shifted = "ab" + wide.substr(0, 252);
    EXPECT_EQ(save_temp_stem(shifted), shifted.substr(0, 236)) << "not inside a character";

    TempDir dir("file-io");
    const fs::path target = dir / ascii;
    put(target, "old");
    const std::string stale = ascii.substr(0, 237) + ".kelvo-save-Stale1";
    put(dir / stale, "stale");
    ASSERT_EQ(replace_file(target, "new"), 0);
    EXPECT_EQ(file_text(target), "new");
    EXPECT_FALSE(fs::exists(dir / stale));
}

TEST(ReplaceFile, LeavesTheTemporaryFileOfASaveInProgress) {
    TempDir dir("file-io");
    const fs::path target = dir / "kelvo.dat";
    const fs::path busy = dir / "kelvo.dat.kelvo-save-Busy01";
    put(busy, "being written");
    // Another save holds its temporary file locked until its rename.
    const int fd = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(replace_file(target, "one"), 0);
    EXPECT_TRUE(fs::exists(busy));
    ::close(fd);  // that save was killed: its lock went with it
    EXPECT_EQ(replace_file(target, "two"), 0);
    EXPECT_FALSE(fs::exists(busy));
    EXPECT_EQ(file_text(target), "two");
}

TEST(ReplaceFile, CleansBesideTheFileALinkPointsAt) {
    TempDir dir("file-io");
    put(dir / "real" / "bench.svo", "old");
    fs::create_symlink(dir / "real" / "bench.svo", dir / "link.svo");
    put(dir / "real" / "bench.svo.kelvo-save-Stale1", "stale");
    put(dir / "link.svo.kelvo-save-Stale2", "not one of ours");
    ASSERT_EQ(replace_file(dir / "link.svo", "new"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.svo"));
    EXPECT_EQ(file_text(dir / "real" / "bench.svo"), "new");
    EXPECT_FALSE(fs::exists(dir / "real" / "bench.svo.kelvo-save-Stale1"));
    EXPECT_TRUE(fs::exists(dir / "link.svo.kelvo-save-Stale2"))
        << "the link's own name is never a temporary file's";
    // And a save leaves nothing of its own behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / "real")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// Two names of one file, however they reach it, are the same file; a file
// not there yet is the same as another name that leads to the same place.
TEST(SameFile, TellsTwoNamesOfOneFileFromTwoFiles) {
    TempDir dir("file-io");
    put(dir / "a.svo", "a");
    put(dir / "b.svo", "b");
    fs::create_directory(dir / "sub");
    fs::create_hard_link(dir / "a.svo", dir / "hard.svo");
    fs::create_symlink("a.svo", dir / "soft.svo");
    fs::create_symlink("missing.svo", dir / "dangling.svo");
    fs::create_directory_symlink(dir / "sub", dir / "sublink");
    struct Case {
        fs::path a, b;
        bool same;
    } cases[] = {
        {dir / "a.svo", dir / "a.svo", true},
        {dir / "a.svo", dir / "sub" / ".." / "a.svo", true},
        {dir / "a.svo", dir / "hard.svo", true},
        {dir / "soft.svo", dir / "a.svo", true},
        {dir / "dangling.svo", dir / "missing.svo", true},
        {dir / "sub" / "new.svo", dir / "sublink" / "new.svo", true},
        {dir / "a.svo", dir / "b.svo", false},
        {dir / "a.svo", dir / "new.svo", false},
        {dir / "dangling.svo", dir / "a.svo", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(same_file(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
    // A path relative to the working folder is the same file as its full path.
    const fs::path here = fs::current_path();
    fs::current_path(dir.path);
    EXPECT_TRUE(same_file("a.svo", dir / "a.svo"));
    EXPECT_TRUE(same_file("new.svo", dir / "new.svo"));
    fs::current_path(here);
}

}  // namespace
}  // namespace kelvo
