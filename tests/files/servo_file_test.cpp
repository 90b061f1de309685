#include "files/servo_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <numeric>

#include "tests/support/file_words.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::put;

class ServoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < block_.size(); ++i) block_[i] = uint8_t(0xA0 + i);
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::string bytes_of(const ConfigBlock& b) { return std::string(b.begin(), b.end()); }

    testing::TempDir dir_{"svo"};
    ConfigBlock block_{};
};

TEST_F(ServoFileTest, SavedFileIsExactlyTheBlockAndReadsBack) {
    const std::string p = path("a.svo");
    ASSERT_TRUE(replace_servo_file(p, block_).ok);
    EXPECT_EQ(file_text(p), bytes_of(block_));
    ConfigBlock back{};
    back.fill(0x55);
    ASSERT_TRUE(read_servo_file(p, back).ok);
    EXPECT_EQ(back, block_);
}

TEST_F(ServoFileTest, OnlyAFileOfExactly32BytesOpens) {
    struct Case {
        off_t size;
        const char* says;  // after the path; "" when the file opens
    };
    const Case cases[] = {
        {0, " holds 0 bytes; a servo file holds exactly 32 bytes"},
        {1, " holds 1 byte; a servo file holds exactly 32 bytes"},
        {5, " holds 5 bytes; a servo file holds exactly 32 bytes"},
        {31, " holds 31 bytes; a servo file holds exactly 32 bytes"},
        {32, ""},
        {33, " holds 33 bytes; a servo file holds exactly 32 bytes"},
        {40, " holds 40 bytes; a servo file holds exactly 32 bytes"},
        {5 << 20, " holds 5242880 bytes; a servo file holds exactly 32 bytes"},
    };
    for (const Case& c : cases) {
        const std::string p = path("sized.svo");
        std::string bytes(size_t(std::min<off_t>(c.size, 40)), '\0');
        std::iota(bytes.begin(), bytes.end(), char(1));  // 01 02 ... 28
        put(p, bytes);
        // The large one is sparse: a hole after the first 40 bytes.
        fs::resize_file(p, uintmax_t(c.size));

        ConfigBlock b{};
        b.fill(0xEE);
        const FileResult r = read_servo_file(p, b);
        if (*c.says == '\0') {
            ASSERT_TRUE(r.ok) << testing::said(r.problem);
            EXPECT_EQ(bytes_of(b), bytes);
            continue;
        }
        EXPECT_FALSE(r.ok) << c.size;
        EXPECT_EQ(testing::said(r.problem), p + c.says);
        EXPECT_EQ(r.problem.error, 0) << c.size;
        // Nothing of the file reaches the block.
        ConfigBlock untouched{};
        untouched.fill(0xEE);
        EXPECT_EQ(b, untouched) << c.size;
    }
}

TEST_F(ServoFileTest, FilesThatCannotBeReadFailNamingTheFile) {
    ConfigBlock b{};
    b.fill(0xEE);
    const ConfigBlock before = b;
    const FileResult missing = read_servo_file(path("missing.svo"), b);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(testing::said(missing.problem).find("missing.svo"), std::string::npos)
        << testing::said(missing.problem);
    EXPECT_EQ(missing.problem.error, ENOENT);

    fs::create_directory(path("folder.svo"));
    const FileResult folder = read_servo_file(path("folder.svo"), b);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.problem.error, EISDIR);
    EXPECT_EQ(testing::said(folder.problem), "cannot read " + path("folder.svo") + ": Is a directory");

    // A FIFO with no writer would block a plain open and read for ever.
    ASSERT_EQ(::mkfifo(path("fifo.svo").c_str(), 0600), 0);
    const FileResult fifo = read_servo_file(path("fifo.svo"), b);
    EXPECT_FALSE(fifo.ok);
    EXPECT_EQ(testing::said(fifo.problem), "cannot read " + path("fifo.svo") + ": not a regular file");
    EXPECT_EQ(b, before);

    // A link to a servo file opens the file it points at.
    put(path("real.svo"), bytes_of(block_));
    fs::create_symlink(path("real.svo"), path("link.svo"));
    ASSERT_TRUE(read_servo_file(path("link.svo"), b).ok);
    EXPECT_EQ(b, block_);
}

// The simulated adapter's bench files may be shorter or longer.
TEST_F(ServoFileTest, PrefixReadLeavesTheMissingBytesZero) {
    const std::string p = path("short.svo");
    put(p, "\x11\x22\x33");
    ConfigBlock b{};
    b.fill(0xEE);
    ASSERT_TRUE(read_servo_file_prefix(p, b).ok);
    ConfigBlock want{};
    want[0] = 0x11;
    want[1] = 0x22;
    want[2] = 0x33;
    EXPECT_EQ(b, want);

    // An empty file is a block of zeros.
    put(p, "");
    b.fill(0xEE);
    ASSERT_TRUE(read_servo_file_prefix(p, b).ok);
    EXPECT_EQ(b, ConfigBlock{});

    // Saving over a short file makes it exactly 32 bytes.
    put(p, "\x11\x22\x33");
    ASSERT_TRUE(replace_servo_file(p, block_).ok);
    EXPECT_EQ(file_text(p), bytes_of(block_));

    fs::create_directory(path("folder.svo"));
    EXPECT_EQ(read_servo_file_prefix(path("folder.svo"), b).problem.error, EISDIR);
    EXPECT_EQ(read_servo_file_prefix(path("missing.svo"), b).problem.error, ENOENT);
}

TEST_F(ServoFileTest, PrefixReadSaysHowMuchOfTheFileWasThere) {
    struct Case {
        size_t size;
        size_t bytes;
        bool longer;
    } cases[] = {{0, 0, false},   {5, 5, false},  {31, 31, false},
                 {32, 32, false}, {33, 32, true}, {40, 32, true}};
    for (const Case& c : cases) {
        const std::string p = path("sized.svo");
        put(p, std::string(c.size, '\x5A'));
        ConfigBlock b{};
        ServoFileExtent extent{99, true};
        ASSERT_TRUE(read_servo_file_prefix(p, b, &extent).ok) << c.size;
        EXPECT_EQ(extent.bytes, c.bytes) << c.size;
        EXPECT_EQ(extent.longer, c.longer) << c.size;
        EXPECT_EQ(b[std::min<size_t>(c.size, 31)], c.size > 31 ? 0x5A : 0x00) << c.size;
    }
}

TEST_F(ServoFileTest, ASaveThatCannotReplaceTheFileFails) {
    // A device in the file's place is not replaced.
    const FileResult full = replace_servo_file("/dev/full", block_);
    EXPECT_FALSE(full.ok);
    EXPECT_NE(testing::said(full.problem).find("/dev/full"), std::string::npos)
        << testing::said(full.problem);

    fs::create_directory(path("folder.svo"));
    const FileResult folder = replace_servo_file(path("folder.svo"), block_);
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(testing::said(folder.problem).find("folder.svo"), std::string::npos)
        << testing::said(folder.problem);
    EXPECT_TRUE(fs::is_directory(path("folder.svo")));

    EXPECT_FALSE(replace_servo_file(path("no-such-folder/x.svo"), block_).ok);
    EXPECT_FALSE(fs::exists(path("no-such-folder")));
}

TEST_F(ServoFileTest, ReplaceWritesTheWholeFileAtOnce) {
    const std::string p = path("whole.svo");
    put(p, std::string(40, 'x'));
    ASSERT_TRUE(replace_servo_file(p, block_).ok);
    EXPECT_EQ(file_text(p), bytes_of(block_));
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path)) ++entries;
    EXPECT_EQ(entries, 1);

    // Through a link: the file it points at is replaced, the link stays, and
    // the file keeps its mode.
    put(path("real.svo"), std::string(40, 'y'));
    fs::permissions(path("real.svo"), fs::perms(0640));
    fs::create_symlink("real.svo", path("link.svo"));
    ASSERT_TRUE(replace_servo_file(path("link.svo"), block_).ok);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("link.svo"))));
    EXPECT_EQ(file_text(path("real.svo")), bytes_of(block_));
    EXPECT_EQ(fs::status(path("real.svo")).permissions(), fs::perms(0640));
}

// A file nobody may write to is refused, as editors refuse it, and stays
// as it was; through a link too. Root may write anywhere, yet a file
// without write bits is read-only for root as well.
TEST_F(ServoFileTest, AReadOnlyFileIsRefusedAndLeftAsItIs) {
    put(path("locked.svo"), std::string(32, 'z'));
    fs::permissions(path("locked.svo"), fs::perms(0444));
    fs::create_symlink("locked.svo", path("to-locked.svo"));
    for (const char* name : {"locked.svo", "to-locked.svo"}) {
        SCOPED_TRACE(name);
        const FileResult r = replace_servo_file(path(name), block_);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.problem, (FileProblem{FileStep::Write, FileWhy::ReadOnly, path(name), 0, 0}));
        EXPECT_EQ(testing::said(r.problem), path(name) + " is read-only");
        EXPECT_EQ(file_text(path("locked.svo")), std::string(32, 'z'));
        EXPECT_EQ(fs::status(path("locked.svo")).permissions(), fs::perms(0444));
    }
    // Writable again, it is saved.
    fs::permissions(path("locked.svo"), fs::perms(0644));
    EXPECT_TRUE(replace_servo_file(path("locked.svo"), block_).ok);
    EXPECT_EQ(file_text(path("locked.svo")), bytes_of(block_));
}

// A link is followed whether its target is there yet or not: the link
// stays, and the file it names is written.
TEST_F(ServoFileTest, ADanglingLinkIsFollowedAsALiveOneIs) {
    fs::create_directory(path("real"));
    struct Case {
        const char* link;
        const char* points_to;  // relative to the link's folder
        const char* written;    // the file that must hold the block
        bool target_there;
    } cases[] = {
        {"live.svo", "real/live-target.svo", "real/live-target.svo", true},
        {"dangling.svo", "real/new-target.svo", "real/new-target.svo", false},
        {"chain.svo", "dangling2.svo", "real/end.svo", false},
    };
    fs::create_symlink("real/end.svo", path("dangling2.svo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.target_there) put(path(c.written), "old");
        fs::create_symlink(c.points_to, path(c.link));
        ASSERT_TRUE(replace_servo_file(path(c.link), block_).ok);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path(c.link)))) << "the link stays a link";
        EXPECT_EQ(file_text(path(c.written)), bytes_of(block_));
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("dangling2.svo"))));
}

}  // namespace
}  // namespace kelvo
