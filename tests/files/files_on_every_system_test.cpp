// The file behaviour that differs between the systems underneath, checked
// the same way on Linux and on Windows (under Wine): bytes kept exactly,
// files replaced again and again, and names outside ASCII.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/config_block.h"
#include "files/file_io.h"
#include "files/servo_file.h"
#include "files/support_log.h"
#include "session/backups.h"
#include "session/settings_file.h"
#include "tests/support/file_words.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::file_text;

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
    EXPECT_EQ(file_text(dir / "crlf.svo"), std::string(block.begin(), block.end()));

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
        EXPECT_EQ(file_text(servo), std::string(block.begin(), block.end()));

        settings.link.port_row = round;
        const SettingsSaveResult written = SaveSettings(settings, dat);
        ASSERT_TRUE(written.written) << "save " << round + 1 << ": " << testing::said(written.problem);
        AppSettings loaded;
        ASSERT_TRUE(LoadSettings(loaded, dat).existed);
        EXPECT_EQ(loaded.link.port_row, round);
    }
    // The settings file keeps its CR LF line ends, written as bytes.
    EXPECT_EQ(file_text(dat), settings_file_text(settings));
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

// Of several takers of one new name at the same moment exactly one gets it
// (O_EXCL, CREATE_NEW); the others are told it is taken and change nothing.
TEST(FilesOnEverySystem, ANewFileIsCreatedByOneTakerOnly) {
    testing::TempDir dir("exclusive");
    constexpr int Takers = 6, Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        const fs::path file = dir / ("taken-" + std::to_string(round));
        std::atomic<bool> go{false};
        int results[Takers] = {};
        std::vector<std::thread> takers;
        for (int t = 0; t < Takers; ++t)
            takers.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                results[t] = create_new_file(file, "taker " + std::to_string(t));
            });
        go = true;
        for (std::thread& t : takers) t.join();
        int winner = -1, won = 0;
        for (int t = 0; t < Takers; ++t) {
            if (results[t] == 0) {
                winner = t;
                ++won;
            } else {
                EXPECT_EQ(results[t], EEXIST) << "taker " << t;
            }
        }
        ASSERT_EQ(won, 1) << "round " << round;
        EXPECT_EQ(file_text(file), "taker " + std::to_string(winner));
    }
}

// Threads with a lock of their own each, as separate programs have, append
// to one log at once: each line goes in whole, and with as many lines as
// one rotation takes none is lost to another's rotation. Then backups made
// at once in the same second each get a file of their own.
TEST(FilesOnEverySystem, WritersAtOnceLoseNothing) {
    testing::TempDir dir("at-once");
    constexpr int Writers = 8, Lines = 40;
    const fs::path log = dir / "logs" / SupportLogFile;
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < Lines; ++i) {
                const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(100 + i) +
                                         std::string(20, '-') + "\n";
                if (append_rotating(log, line, 8 * 1024) != 0) ++failed;
            }
        });
    go = true;
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(failed, 0);
    std::set<std::string> seen;
    for (const fs::path& file : {fs::path(path_text(log) + ".1"), log})
        for (const std::string& line : testing::lines_of_file(file)) {
            EXPECT_EQ(line.size(), 37u) << line;
            seen.insert(line);
        }
    EXPECT_EQ(seen.size(), size_t(Writers * Lines));
    EXPECT_TRUE(fs::exists(utf8_path(path_text(log) + ".1"))) << "it was rotated";

    ConfigBlock blocks[Writers];
    BackupResult backups[Writers];
    go = false;
    writers.clear();
    for (int w = 0; w < Writers; ++w) {
        blocks[w] = line_end_block();
        blocks[w][1] = uint8_t(w);
        writers.emplace_back([&, w] {
            while (!go) std::this_thread::yield();
            backups[w] =
                write_backup(dir / "backups", blocks[w], 0x05, std::chrono::system_clock::time_point{});
        });
    }
    go = true;
    for (std::thread& t : writers) t.join();
    std::set<fs::path> files;
    for (int w = 0; w < Writers; ++w) {
        ASSERT_TRUE(backups[w].ok) << testing::said(backups[w].problem);
        files.insert(backups[w].file);
        EXPECT_EQ(file_text(backups[w].file), std::string(blocks[w].begin(), blocks[w].end()));
    }
    EXPECT_EQ(files.size(), size_t(Writers));
}

// Windows closing at the same moment each merge their own change into the
// settings file under its lock: every change is kept.
TEST(FilesOnEverySystem, SettingsSavedAtOnceKeepEveryChange) {
    testing::TempDir dir("settings-at-once");
    const fs::path file = dir / "kelvo.dat";
    AppSettings started;
    started.changed = true;
    void (*const changes[])(AppSettings&) = {
        [](AppSettings& s) { s.language = 0; },
        [](AppSettings& s) { s.link.port_row = 5; },
        [](AppSettings& s) { s.link.board_row = 2; },
        [](AppSettings& s) { s.link.node_address = 0x3C; },
    };
    constexpr int Rounds = 50;
    int lost = 0;
    for (int round = 0; round < Rounds; ++round) {
        ASSERT_TRUE(SaveSettings(started, file).ok());
        std::atomic<bool> go{false};
        std::vector<std::thread> windows;
        for (auto* change : changes)
            windows.emplace_back([&, change] {
                AppSettings now = started;
                change(now);
                while (!go) std::this_thread::yield();
                EXPECT_TRUE(SaveSettingsChanges(now, started, file).ok());
            });
        go = true;
        for (std::thread& t : windows) t.join();
        AppSettings expected = started, on_disk;
        for (auto* change : changes) change(expected);
        ASSERT_TRUE(LoadSettings(on_disk, file).ok());
        if (settings_file_text(on_disk) != settings_file_text(expected)) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << Rounds << " rounds lost a change";
}

// A name as long as the system allows (255 bytes; 255 UTF-16 units on
// Windows) is saved like any other: the temporary file beside it takes a
// shorter one, cut where a character begins.
TEST(FilesOnEverySystem, ANameOfAnyLengthTheSystemTakesIsSaved) {
    testing::TempDir dir("long-names");
    const ConfigBlock block = line_end_block();
    auto repeated = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string names[] = {
        repeated("a", 233) + ".svo",  // 237 bytes: the longest whose own temporary name fits
        repeated("b", 234) + ".svo",
        repeated("c", 251) + ".svo",                // 255
        repeated("伺", 83) + "d.svo",               // 254 bytes in three-byte characters
        repeated("\xF0\x9F\x94\xA7", 62) + ".svo",  // 252 bytes in four-byte ones
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const fs::path folder = dir / std::to_string(name.size());
        fs::create_directory(folder);
        const std::string file = path_text(folder / utf8_path(name));
        ASSERT_TRUE(replace_servo_file(file, block).ok)
            << testing::said(replace_servo_file(file, block).problem);
        ConfigBlock changed = block;
        changed[1] = 0x42;
        ASSERT_TRUE(replace_servo_file(file, changed).ok);
        ConfigBlock back{};
        ASSERT_TRUE(read_servo_file(file, back).ok);
        EXPECT_EQ(back, changed);
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
        EXPECT_EQ(entries, 1) << "nothing left beside it";
    }
}

}  // namespace
}  // namespace kelvo
