// The file behaviour that differs between the systems underneath, checked
// the same way on Linux and on Windows (under Wine): bytes kept exactly,
// files replaced again and again, and names outside ASCII.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/config_block.h"
#include "files/file_io.h"
#include "files/folders.h"
#include "files/servo_file.h"
#include "files/support_log.h"
#include "session/settings_file.h"
#include "tests/support/file_words.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string bytes_at(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A block whose bytes hold a CR LF pair, a lone CR, a lone LF, a Ctrl+Z
// (the end of a text file to the C runtime on Windows) and a NUL, with
// pulse_upper 2000 after them: read in text mode it would come back shifted
// (pulse_upper 118).
ConfigBlock line_end_block() {
    ConfigBlock block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(0x30 + i);
    block[2] = 0x0D;
    block[3] = 0x0A;
    block[4] = 0x0D;
    block[5] = 0x1A;
    block[6] = 0x0A;
    block[7] = 0x00;
    set_field(block, field::pulse_upper, 2000);
    return block;
}

TEST(FilesOnEverySystem, ServoFileBytesSurviveSavingAndOpeningUnchanged) {
    testing::TempDir dir("binary");
    const ConfigBlock block = line_end_block();
    const std::string file = path_text(dir / "crlf.svo");
    ASSERT_TRUE(replace_servo_file(file, block).ok);
    EXPECT_EQ(bytes_at(dir / "crlf.svo"), std::string(block.begin(), block.end()));

    ConfigBlock whole{};
    ASSERT_TRUE(read_servo_file(file, whole).ok);
    EXPECT_EQ(whole, block);
    EXPECT_EQ(get_field(whole, field::pulse_upper), 2000u);

    ConfigBlock prefix{};
    ServoFileExtent extent;
    ASSERT_TRUE(read_servo_file_prefix(file, prefix, &extent).ok);
    EXPECT_EQ(prefix, block);
    EXPECT_EQ(extent.bytes, block.size());
    EXPECT_FALSE(extent.longer);
}

TEST(FilesOnEverySystem, EverySaveReplacesTheFileBefore) {
    testing::TempDir dir("replace");
    ConfigBlock block = line_end_block();
    const std::string servo = path_text(dir / "bench.svo");
    AppSettings settings;
    settings.changed = true;
    const fs::path dat = dir / "kelvo.dat";
    for (int round = 0; round < 3; ++round) {
        block[1] = uint8_t(round);
        const FileResult saved = replace_servo_file(servo, block);
        ASSERT_TRUE(saved.ok) << "save " << round + 1 << ": " << testing::said(saved.problem);
        EXPECT_EQ(bytes_at(servo), std::string(block.begin(), block.end()));

        settings.link.port_row = round;
        const SettingsSaveResult written = SaveSettings(settings, dat);
        ASSERT_TRUE(written.written) << "save " << round + 1 << ": " << testing::said(written.problem);
        AppSettings loaded;
        ASSERT_TRUE(LoadSettings(loaded, dat).existed);
        EXPECT_EQ(loaded.link.port_row, round);
    }
    // The settings file keeps its CR LF line ends, written as bytes.
    EXPECT_EQ(bytes_at(dat), settings_file_text(settings));
    // Nothing is left beside the files.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(FilesOnEverySystem, NamesOutsideAsciiAreKept) {
    testing::TempDir dir("names");
    const ConfigBlock block = line_end_block();
    const std::string name = "伺服.svo";
    const std::string file = path_text(dir.path) + "/" + name;
    ASSERT_TRUE(replace_servo_file(file, block).ok);
    ASSERT_TRUE(replace_servo_file(file, block).ok);

    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        ++entries;
        EXPECT_EQ(path_text(entry.path().filename()), name);
    }
    EXPECT_EQ(entries, 1);
    ConfigBlock back{};
    ASSERT_TRUE(read_servo_file(file, back).ok);
    EXPECT_EQ(back, block);

    AppSettings settings;
    settings.changed = true;
    settings.link.board_row = 2;
    const fs::path dat = utf8_path(path_text(dir.path) + "/舵机.dat");
    ASSERT_TRUE(SaveSettings(settings, dat).written);
    AppSettings loaded;
    ASSERT_TRUE(LoadSettings(loaded, dat).existed);
    EXPECT_EQ(loaded.link.board_row, 2);
}

// A first run: the support log's first line makes its folder and every
// folder missing above it, the drive's included on Windows.
TEST(FilesOnEverySystem, TheFirstLogLineMakesEveryFolderMissingOnTheWay) {
    testing::TempDir dir("fresh");
    const fs::path folder = dir / utf8_path("用户") / "AppData" / "Local" / "kelvo";
    ASSERT_EQ(append_rotating(folder / SupportLogFile, "a line\n", SupportLogLimit), 0);
    EXPECT_EQ(bytes_at(folder / SupportLogFile), "a line\n");
    EXPECT_EQ(make_user_folders(folder), 0) << "again, when it is there";
    std::ofstream(dir / "a-file") << "x";
    EXPECT_EQ(make_user_folders(dir / "a-file" / "kelvo"), ENOTDIR);
    EXPECT_FALSE(fs::exists(dir / "a-file" / "kelvo"));
}

}  // namespace
}  // namespace kelvo
