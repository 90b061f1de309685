#include "session/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "session/paths.h"
#include "tests/support/file_words.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;

class SettingsFileTest : public ::testing::Test {
protected:
    void write(const std::string& bytes) { testing::put(file_, bytes); }
    std::string read() const { return testing::file_text(file_); }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path))
            if (entry.path() != file_) names.push_back(entry.path().filename().string());
        return names;
    }

    testing::TempDir dir_{"settings"};
    // Must stay below dir_: members are initialised in declaration order and this one is built
    // from dir_.
    fs::path file_ = dir_ / "kelvo.dat";
};

// A line end closes a line rather than starting a new one, so "a\r\nb\r\n" is two lines, while
// "\r\n" alone is one empty line and no bytes are no lines.
TEST(SettingsLines, LineEndsAndMarks) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The UTF-16 cases pass an explicit length because they contain zero bytes, at which a plain
    // literal would be cut. For the surrogate pair, 3D D8 00 DE reads low byte first as D83D DE00:
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
        {"\r\n", {""}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"\xEF\xBB\xBFx\r\ny", {"x", "y"}},
        {std::string("\xFF\xFEx\0\r\0\n\0y\0", 10), {"x", "y"}},
        {std::string("\xFE\xFF\0x\0\n\0y", 8), {"x", "y"}},
        // UTF-16 Chinese (U+4E2D) and a character outside the BMP (U+1F600).
        {std::string("\xFF\xFE\x2D\x4E\n\0\x3D\xD8\x00\xDE", 10), {"\xE4\xB8\xAD", "\xF0\x9F\x98\x80"}},
        // A lone surrogate becomes U+FFFD; an odd last byte is dropped.
        {std::string("\xFF\xFE\x00\xD8z\0!", 7), {"\xEF\xBF\xBDz"}},
        // Other 8-bit text is kept byte for byte (here GBK for "中").
        {"\xD6\xD0\r\n", {"\xD6\xD0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings_lines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST(TakeSettingsLines, HowManyLinesDecideWhatIsTaken) {
    struct Case {
        std::vector<std::string> lines;
        std::string r1, r2;
        int language, port, board, node;
    };
    // Chinese, COM4, "CAN config": none of them what a missing file gives.
    const std::vector<std::string> eight = {"h", "one", "two", "0", "3", "2", "7F", "f"};
    const Case cases[] = {
        // Too short for the language: English, as without a file.
        {{}, "", "", 1, 0, 0, 0},
        {{"h"}, "", "", 1, 0, 0, 0},
        {{"h", "one", "two", "0"}, "", "", 1, 0, 0, 0},  // 4 lines: the language line is not taken
        // 5 to 7 lines: the reserved lines and the language; port and board
        // as without a file, the node address stays 0.
        {{"h", "one", "two", "0", "3"}, "one", "two", 0, 0, 0, 0},
        {{"h", "one", "two", "0", "3", "2"}, "one", "two", 0, 0, 0, 0},
        {{"h", "one", "two", "0", "3", "2", "7F"}, "one", "two", 0, 0, 0, 0},
        {eight, "one", "two", 0, 3, 2, 0x7F},
        {{"h", "", "", "0", "7", "1", "00", "f", "more", "lines"}, "", "", 0, 7, 1, 0},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.changed = false;
        take_settings_lines(s, c.lines);
        EXPECT_EQ(s.kept_line1, c.r1) << c.lines.size();
        EXPECT_EQ(s.kept_line2, c.r2) << c.lines.size();
        EXPECT_EQ(s.language, c.language) << c.lines.size();
        EXPECT_EQ(s.link.port_row, c.port) << c.lines.size();
        EXPECT_EQ(s.link.board_row, c.board) << c.lines.size();
        EXPECT_EQ(int(s.link.node_address), c.node) << c.lines.size();
        EXPECT_FALSE(s.changed) << c.lines.size();
    }
}

TEST(TakeSettingsLines, NumbersThatDoNotParseAndValuesOutOfRange) {
    struct Case {
        const char *language, *port, *board, *node;
        int want_language, want_port, want_board, want_node;
    };
    const Case cases[] = {
        {"0", "7", "2", "25", 0, 7, 2, 0x25},       // the last rows of PortBox and BoardBox
        {"x", "COM1", "1.0", "zz", 1, 0, 0, 0x25},  // nothing parses: English, COM1, PWM and 37
        {" 0", "1 ", "", "", 1, 0, 0, 0x25},        // spaces are no numbers
        // One bad line; the others keep their values.
        {"garbage", "5", "1", "7F", 1, 5, 1, 0x7F},
        {"0", "garbage", "1", "7F", 0, 0, 1, 0x7F},
        {"0", "5", "garbage", "7F", 0, 5, 0, 0x7F},
        // Rows the selectors do not have.
        {"0", "8", "1", "7F", 0, 0, 1, 0x7F},
        {"0", "-1", "2", "7F", 0, 0, 2, 0x7F},
        {"0", "5", "3", "7F", 0, 5, 0, 0x7F},
        {"0", "5", "-1", "7F", 0, 5, 0, 0x7F},
        // A language number that parses is kept, whatever it is.
        {"3", "12", "7", "1FF", 3, 0, 0, 0xFF},  // low 8 bits of the node address
        {"-2147483648", "2147483647", "2147483648", "ff", INT32_MIN, 0, 0, 0xFF},
        {"2147483648", "6", "1", "ff", 1, 6, 1, 0xFF},  // beyond int: no number
        {"+0", "007", "-0", "0", 0, 7, 0, 0},
        {"1", "1", "1", "FFFFFFFF", 1, 1, 1, 0xFF},
        {"1", "1", "1", "100000000", 1, 1, 1, 0x25},  // beyond 32 bits: no number
        {"1", "1", "1", "0x25", 1, 1, 1, 0x25},
        {"1", "1", "1", "G1", 1, 1, 1, 0x25},
        {"1", "1", "1", "a5", 1, 1, 1, 0xA5},
    };
    for (const Case& c : cases) {
        AppSettings s;
        take_settings_lines(s, {"h", "", "", c.language, c.port, c.board, c.node, "f"});
        EXPECT_EQ(s.language, c.want_language) << c.language;
        EXPECT_EQ(s.link.port_row, c.want_port) << c.port;
        EXPECT_EQ(s.link.board_row, c.want_board) << c.board;
        EXPECT_EQ(int(s.link.node_address), c.want_node) << c.node;
    }
}

TEST(SettingsFileText, EightLinesEachEndingInCrLf) {
    AppSettings s;
    s.language = 1;
    s.link.node_address = 0;
    EXPECT_EQ(settings_file_text(s),
              crlf({"USB servo register file!", "", "", "1", "0", "0", "00", "Do'nt edit the file!"}));

    s.kept_line1 = "\xD6\xD0 r1";
    s.kept_line2 = "r2";
    s.language = -3;
    s.link.port_row = 7;
    s.link.board_row = 2;
    s.link.node_address = 0xAB;
    EXPECT_EQ(settings_file_text(s), crlf({"USB servo register file!", "\xD6\xD0 r1", "r2", "-3", "7", "2",
                                           "AB", "Do'nt edit the file!"}));
}

// The theme follows the footer only when it is not the desktop's, so that a
// file with the desktop's theme is byte for byte the 8 lines alone.
TEST(SettingsFileText, AThemeOtherThanTheDesktopsIsANinthLine) {
    const std::string eight =
        crlf({"USB servo register file!", "r1", "", "1", "2", "1", "25", "Do'nt edit the file!"});
    AppSettings s;
    s.kept_line1 = "r1";
    s.language = 1;
    s.link.port_row = 2;
    s.link.board_row = 1;
    s.link.node_address = 0x25;
    EXPECT_EQ(settings_file_text(s), eight);
    s.theme = Theme::Dark;
    EXPECT_EQ(settings_file_text(s), eight + "theme=dark\r\n");
    s.theme = Theme::Light;
    EXPECT_EQ(settings_file_text(s), eight + "theme=light\r\n");
}

// What a file's lines after the eighth say of the theme; and that the first
// eight are read as they are without a ninth, which is all a Kelvo that
// knows only those eight reads of the file.
TEST(TakeSettingsLines, TheThemeIsALineAfterTheEighth) {
    const std::string eight =
        crlf({"USB servo register file!", "r1", "r2", "0", "3", "2", "1F", "Do'nt edit the file!"});
    struct Case {
        std::string after;
        Theme theme;
    };
    const Case cases[] = {
        {"", Theme::System},
        {"theme=dark\r\n", Theme::Dark},
        {"theme=light\n", Theme::Light},
        {"theme=dark", Theme::Dark},  // no line end at the end
        {"theme=Dark\r\n", Theme::System},
        {"theme=dim\r\n", Theme::System},
        {" theme=dark\r\n", Theme::System},
        {"notes\r\nmore\r\ntheme=dark\r\n", Theme::Dark},
        {"theme=dark\r\ntheme=light\r\n", Theme::Light},
    };
    AppSettings plain;
    take_settings_lines(plain, settings_lines(eight));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        AppSettings s;
        s.theme = Theme::Light;  // every read decides the theme
        if (c.after.empty()) s.theme = Theme::Dark;
        take_settings_lines(s, settings_lines(eight + c.after));
        EXPECT_EQ(s.theme, c.theme);
        s.theme = Theme::System;
        EXPECT_EQ(settings_file_text(s), settings_file_text(plain)) << "the eight lines read the same";
    }
    // A theme line where one of the eight stands is no theme.
    AppSettings short_file;
    take_settings_lines(short_file,
                        settings_lines(crlf({"USB servo register file!", "", "", "1", "theme=dark"})));
    EXPECT_EQ(short_file.theme, Theme::System);
}

// Two runs over one file: what this run changed since it read the file wins
// over what another run wrote meanwhile; everything else, the reserved lines
// included, is the file's as it is now.
TEST(MergedSettings, EachValueThisRunChangedWinsAndTheRestIsTheFiles) {
    AppSettings started;  // as this run read the file
    started.kept_line1 = "r1";
    started.kept_line2 = "r2";
    started.language = 0;
    started.link.port_row = 1;
    started.link.board_row = 0;
    started.link.node_address = 0x25;
    AppSettings on_disk;  // as another run left it since
    on_disk.kept_line1 = "other r1";
    on_disk.kept_line2 = "other r2";
    on_disk.language = 1;
    on_disk.link.port_row = 5;
    on_disk.link.board_row = 2;
    on_disk.link.node_address = 0x7F;
    on_disk.theme = Theme::Light;
    struct Case {
        const char* what;
        void (*change)(AppSettings&);
        bool wins;
    } cases[] = {
        {"nothing", [](AppSettings&) {}, true},
        {"the language", [](AppSettings& s) { s.language = 7; }, true},
        {"the port", [](AppSettings& s) { s.link.port_row = 3; }, true},
        {"the board", [](AppSettings& s) { s.link.board_row = 1; }, true},
        {"the node address", [](AppSettings& s) { s.link.node_address = 0x01; }, true},
        {"the theme", [](AppSettings& s) { s.theme = Theme::Dark; }, true},
        {"the first reserved line", [](AppSettings& s) { s.kept_line1 = "mine"; }, false},
        {"the second reserved line", [](AppSettings& s) { s.kept_line2 = "mine"; }, false},
        {"everything",
         [](AppSettings& s) {
             s.language = 7;
             s.link.port_row = 3;
             s.link.board_row = 1;
             s.link.node_address = 0x01;
             s.theme = Theme::Dark;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings now = started;
        c.change(now);
        now.changed = true;
        AppSettings expected = on_disk;
        if (c.wins) c.change(expected);
        const AppSettings out = merged_settings(now, started, on_disk);
        EXPECT_EQ(settings_file_text(out), settings_file_text(expected));
        EXPECT_TRUE(out.changed);
    }
    // The command line's device is no line of the file, but this run's too.
    AppSettings now = started;
    now.link.device_path = "/dev/ttyACM0";
    EXPECT_EQ(merged_settings(now, started, on_disk).link.device_path, "/dev/ttyACM0");
    EXPECT_EQ(merged_settings(started, started, on_disk).link.device_path, on_disk.link.device_path);
}

// Two windows closing at the same moment (a logout) each read the file,
// merge their change into it and write it: under the lock one does so after
// the other, so both changes are kept.
TEST_F(SettingsFileTest, TwoProgramsSavingAtOnceKeepBothChanges) {
    constexpr int Trials = 200;
    AppSettings started;
    started.changed = true;
    int lost = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        ASSERT_TRUE(SaveSettings(started, file_).ok());
        AppSettings changes[2] = {started, started};
        changes[0].link.port_row = 3;
        changes[1].link.board_row = 2;
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                ::close(go[1]);
                char c;
                [[maybe_unused]] const ssize_t n = ::read(go[0], &c, 1);
                ::_exit(SaveSettingsChanges(changes[i], started, file_).ok() ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        AppSettings on_disk;
        ASSERT_TRUE(LoadSettings(on_disk, file_).ok());
        if (on_disk.link.port_row != 3 || on_disk.link.board_row != 2) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << Trials << " trials lost a change";
}

TEST_F(SettingsFileTest, NoFileReadsNothingAndClearsTheDirtyFlag) {
    AppSettings s;
    s.link.port_row = 4;
    s.changed = true;
    const SettingsLoadResult r = LoadSettings(s, file_);
    EXPECT_FALSE(r.existed);
    EXPECT_FALSE(r.problem.failed());
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.link.port_row, 4);
}

TEST_F(SettingsFileTest, WrittenFileReadsBackTheSame) {
    AppSettings s;
    s.kept_line1 = "keep me \xFF\xFE";  // not valid UTF-8: kept byte for byte
    s.kept_line2 = "二";
    s.language = 0;
    s.link.port_row = 6;
    s.link.board_row = 2;
    s.link.node_address = 0x7F;
    s.theme = Theme::Dark;
    s.changed = true;
    const SettingsSaveResult saved = SaveSettings(s, file_);
    ASSERT_TRUE(saved.ok()) << testing::said(saved.problem);
    EXPECT_TRUE(saved.written);
    EXPECT_TRUE(leftovers().empty());

    AppSettings back;
    back.changed = true;
    const SettingsLoadResult r = LoadSettings(back, file_);
    EXPECT_TRUE(r.existed);
    EXPECT_FALSE(r.problem.failed());
    EXPECT_FALSE(back.changed);
    EXPECT_EQ(back.kept_line1, s.kept_line1);
    EXPECT_EQ(back.kept_line2, s.kept_line2);
    EXPECT_EQ(back.language, 0);
    EXPECT_EQ(back.link.port_row, 6);
    EXPECT_EQ(back.link.board_row, 2);
    EXPECT_EQ(back.link.node_address, 0x7F);
    EXPECT_EQ(back.theme, Theme::Dark);
}

// A fresh AppSettings is not dirty, so the save succeeds without touching the file. That is why
// ok() and written are separate answers.
TEST_F(SettingsFileTest, NothingIsWrittenUnlessSomethingChanged) {
    write("original");
    AppSettings s;
    const SettingsSaveResult r = SaveSettings(s, file_);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.written);
    EXPECT_EQ(read(), "original");
}

TEST_F(SettingsFileTest, ReplacesTheWholeFileAndKeepsItsMode) {
    write(std::string(500, 'x'));
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    AppSettings s;
    s.changed = true;
    ASSERT_TRUE(SaveSettings(s, file_).ok());
    EXPECT_EQ(read(), settings_file_text(s));
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SettingsFileTest, ASymbolicLinkIsFollowed) {
    const fs::path real = dir_ / "real.dat";
    testing::put(real, "old");
    fs::create_symlink(real, file_);
    AppSettings s;
    s.changed = true;
    s.link.port_row = 3;
    ASSERT_TRUE(SaveSettings(s, file_).ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
    AppSettings back;
    ASSERT_TRUE(LoadSettings(back, real).ok());
    EXPECT_EQ(back.link.port_row, 3);
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
    AppSettings s;
    s.changed = true;

    // The folder does not exist.
    const SettingsSaveResult missing = SaveSettings(s, dir_ / "no-such-folder" / "kelvo.dat");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(testing::said(missing.problem).find("no-such-folder/kelvo.dat"), std::string::npos)
        << testing::said(missing.problem);

    // A directory stands where the file should be.
    fs::create_directory(file_);
    const SettingsSaveResult dir = SaveSettings(s, file_);
    EXPECT_FALSE(dir.ok());
    EXPECT_FALSE(dir.written);
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SettingsFileTest, AnEmptyOrGarbageFileReadsAsNoFileWithoutMarkingAChange) {
    const std::string cases[] = {
        "",
        "\r\n",
        "garbage",
        std::string(300, '\xFF'),
        "h\r\nr1\r\nr2\r\nChinese\r\nCOM9\r\nCAN\r\n25\r\nf\r\n",
    };
    for (const std::string& bytes : cases) {
        write(bytes);
        AppSettings s;
        s.changed = true;
        const SettingsLoadResult r = LoadSettings(s, file_);
        EXPECT_TRUE(r.existed);
        EXPECT_FALSE(r.problem.failed()) << testing::said(r.problem);
        EXPECT_FALSE(s.changed);
        EXPECT_EQ(s.language, 1) << ::testing::PrintToString(bytes);
        EXPECT_EQ(s.link.port_row, 0) << ::testing::PrintToString(bytes);
        EXPECT_EQ(s.link.board_row, 0) << ::testing::PrintToString(bytes);
    }
}

TEST_F(SettingsFileTest, FilesThatExistButCannotBeReadAreReported) {
    fs::create_directory(file_);
    AppSettings s;
    s.link.port_row = 2;
    const SettingsLoadResult dir = LoadSettings(s, file_);
    EXPECT_TRUE(dir.existed);
    EXPECT_TRUE(dir.problem.failed());
    EXPECT_NE(testing::said(dir.problem).find(file_.string()), std::string::npos)
        << testing::said(dir.problem);
    EXPECT_EQ(s.link.port_row, 2);
    fs::remove(file_);

    // A FIFO in the file's place must not hang the start.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    const SettingsLoadResult fifo = LoadSettings(s, file_);
    EXPECT_TRUE(fifo.existed);
    EXPECT_TRUE(fifo.problem.failed());
}

TEST_F(SettingsFileTest, ReadsFilesOfOtherEditors) {
    // Written with LF line ends and a UTF-8 mark by some text editor.
    write("\xEF\xBB\xBFUSB servo register file!\nr1\nr2\n1\n2\n1\n1FF\nDo'nt edit the file!\n");
    AppSettings s;
    ASSERT_TRUE(LoadSettings(s, file_).ok());
    EXPECT_EQ(s.kept_line1, "r1");
    EXPECT_EQ(s.language, 1);
    EXPECT_EQ(s.link.port_row, 2);
    EXPECT_EQ(s.link.board_row, 1);
    EXPECT_EQ(s.link.node_address, 0xFF);
}

// An extension is replaced, and without one .dat is appended. Only the last path component counts,
// so the dot in the folder name kelvo.d is left alone.
TEST(SettingsFilePath, TheExecutablesPathWithDat) {
    EXPECT_EQ(settings_file_path("/opt/kelvo/bin/kelvo"), fs::path("/opt/kelvo/bin/kelvo.dat"));
    EXPECT_EQ(settings_file_path("/opt/kelvo/bin/kelvo.exe"), fs::path("/opt/kelvo/bin/kelvo.dat"));
    EXPECT_EQ(settings_file_path("/opt/kelvo.d/kelvo"), fs::path("/opt/kelvo.d/kelvo.dat"));
}

TEST(ExecutablePath, IsTheRunningProgram) {
    std::string error;
    const fs::path exe = executable_path(&error);
    ASSERT_FALSE(exe.empty()) << error;
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_TRUE(fs::exists(exe));
    // Tied to the name of the test binary: renaming the build target means changing it here too.
    EXPECT_EQ(exe.filename(), "session_tests");
}

}  // namespace
}  // namespace kelvo
