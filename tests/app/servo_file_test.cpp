/*
 * Saves and loads a 32-byte servo block through real files and checks the bytes on disk and in
 * memory. The fixture supplies a recognisable block, a temporary folder and raw file access of its
 * own, so files are prepared and inspected without the functions under test. Loading and plain
 * saving meet files shorter than, equal to and longer than a block: loading pads with zeros or
 * ignores the surplus, and plain saving keeps the surplus. Replacing drops it. The failure tests
 * use missing paths, directories and /dev/full.
 */
#include "app/servo_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

class ServoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives the bytes A0 to BF, all different and none zero, so a shifted, dropped or
        // zero-filled byte shows up in a comparison.
        for (size_t i = 0; i < block_.size(); ++i) block_[i] = uint8_t(0xA0 + i);
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Opening truncates what was there, so a test can reuse one path for files of different sizes.
    static void write(const std::string& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened also comes back as an empty string, so only a comparison with
    // non-empty bytes proves the file exists.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string bytes_of(const ConfigBlock& b) { return std::string(b.begin(), b.end()); }

    testing::TempDir dir_{"svo"};
    ConfigBlock block_{};
};

TEST_F(ServoFileTest, SavedFileIsExactlyTheBlockAndReadsBack) {
    const std::string p = path("a.svo");
    ASSERT_TRUE(write_servo_file(p, block_).ok);
    EXPECT_EQ(read(p), bytes_of(block_));
    ConfigBlock back{};
    // Filled with a value the saved block does not contain, so equality proves that the read
    // overwrote every byte.
    back.fill(0x55);
    ASSERT_TRUE(read_servo_file(p, back).ok);
    EXPECT_EQ(back, block_);
}

TEST_F(ServoFileTest, FortyByteFileUsesItsFirst32BytesAndKeepsItsLength) {
    const std::string p = path("forty.svo");
    std::string forty(40, '\0');
    std::iota(forty.begin(), forty.end(), char(1));  // 01 02 ... 28
    write(p, forty);

    ConfigBlock opened{};
    ASSERT_TRUE(read_servo_file(p, opened).ok);
    EXPECT_EQ(bytes_of(opened), forty.substr(0, 32));

    // The save overwrites bytes 01 to 20 (hex) in place; the eight bytes 21 to 28 after them must
    // survive.
    ASSERT_TRUE(write_servo_file(p, block_).ok);
    const std::string after = read(p);
    ASSERT_EQ(after.size(), 40u);
    EXPECT_EQ(after.substr(0, 32), bytes_of(block_));
    EXPECT_EQ(after.substr(32), forty.substr(32));
}

TEST_F(ServoFileTest, ShorterFileLeavesTheMissingBytesZero) {
    const std::string p = path("short.svo");
    // The length comes from the literal's terminator, so a 00 byte inside it would cut the file
    // short.
    write(p, "\x11\x22\x33");
    ConfigBlock b{};
    // The missing bytes must be cleared by the read itself: any EE left over from the caller fails
    // the comparison.
    b.fill(0xEE);
    ASSERT_TRUE(read_servo_file(p, b).ok);
    ConfigBlock want{};
    want[0] = 0x11;
    want[1] = 0x22;
    want[2] = 0x33;
    EXPECT_EQ(b, want);

    // An empty file is a block of zeros.
    write(p, "");
    b.fill(0xEE);
    ASSERT_TRUE(read_servo_file(p, b).ok);
    EXPECT_EQ(b, ConfigBlock{});

    // Saving over a short file makes it exactly 32 bytes.
    write(p, "\x11\x22\x33");
    ASSERT_TRUE(write_servo_file(p, block_).ok);
    EXPECT_EQ(read(p), bytes_of(block_));
}

TEST_F(ServoFileTest, ExtentSaysHowMuchOfTheFileWasThere) {
    struct Case {
        size_t size;
        size_t bytes;
        bool longer;
    } cases[] = {{0, 0, false},   {5, 5, false},  {31, 31, false},
                 {32, 32, false}, {33, 32, true}, {40, 32, true}};
    for (const Case& c : cases) {
        const std::string p = path("sized.svo");
        write(p, std::string(c.size, '\x5A'));
        ConfigBlock b{};
        // No case expects 99, and true is wrong for every size up to 32, so both fields must
        // really be set.
        ServoFileExtent extent{99, true};
        ASSERT_TRUE(read_servo_file(p, b, &extent).ok) << c.size;
        EXPECT_EQ(extent.bytes, c.bytes) << c.size;
        EXPECT_EQ(extent.longer, c.longer) << c.size;
        // Looks at the first byte past the data, or at the last byte of a full block: size 5
        // checks b[5] for 00, size 40 checks b[31] for 5A.
        EXPECT_EQ(b[std::min<size_t>(c.size, 31)], c.size > 31 ? 0x5A : 0x00) << c.size;
    }
}

TEST_F(ServoFileTest, FilesThatCannotBeReadFailNamingTheFile) {
    ConfigBlock b{};
    const FileResult missing = read_servo_file(path("missing.svo"), b);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.reason.find("missing.svo"), std::string::npos) << missing.reason;
    EXPECT_EQ(missing.error, ENOENT);

    // Linux lets a directory be opened for reading and refuses only the read, so this failure can
    // come after a successful open.
    fs::create_directory(path("folder.svo"));
    const FileResult folder = read_servo_file(path("folder.svo"), b);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error, EISDIR);
    EXPECT_NE(folder.reason.find("cannot read"), std::string::npos) << folder.reason;
}

TEST_F(ServoFileTest, AWriteThatDoesNotReachTheFileFails) {
    // Every write to /dev/full fails with "no space left on device".
    const FileResult full = write_servo_file("/dev/full", block_);
    EXPECT_FALSE(full.ok);
    EXPECT_NE(full.reason.find("/dev/full"), std::string::npos) << full.reason;

    fs::create_directory(path("folder.svo"));
    const FileResult folder = write_servo_file(path("folder.svo"), block_);
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.reason.find("folder.svo"), std::string::npos) << folder.reason;

    EXPECT_FALSE(write_servo_file(path("no-such-folder/x.svo"), block_).ok);
    EXPECT_FALSE(fs::exists(path("no-such-folder")));
}

TEST_F(ServoFileTest, ReplaceWritesTheWholeFileAtOnce) {
    const std::string p = path("whole.svo");
    // Starts longer than a block: unlike write_servo_file, which would keep the last 8 bytes, the
    // replacement must leave exactly 32.
    write(p, std::string(40, 'x'));
    ASSERT_TRUE(replace_servo_file(p, block_).ok);
    EXPECT_EQ(read(p), bytes_of(block_));
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path)) ++entries;
    EXPECT_EQ(entries, 1);

    EXPECT_FALSE(replace_servo_file(path("no-such-folder/x.svo"), block_).ok);
}

}  // namespace
}  // namespace kelvo
