#include "session/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "device/transfer_control.h"
#include "editor/codec.h"
#include "files/file_io.h"
#include "link/com_ports.h"
#include "session/recent_files.h"
#include "session/settings_file.h"
#include "tests/support/fake_adapter.h"
#include "tests/support/fake_serial.h"
#include "tests/support/file_words.h"
#include "tests/support/temp_dir.h"
#include "texts/reason_texts.h"
#include "texts/text_table.h"
#include "texts/window_sentences.h"
#include "texts/window_texts.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;

// A session over a fake device, its settings file and ports/ folder in a
// temporary folder.
class SessionTest : public ::testing::Test {
protected:
    Session& make(fs::path settings_file) {
        SessionOptions options;
        options.settings_file = std::move(settings_file);
        options.locale = locale;
        options.ports_parent = dir.path;
        options.backups_folder = backups;
        auto device = std::make_unique<FakeSerial>();
        fake = device.get();
        options.device = std::move(device);
        session = std::make_unique<Session>(std::move(options));
        return *session;
    }
    Session& make() { return make(file); }

    void write(const std::string& bytes) const { testing::put(file, bytes); }
    std::string read() const { return testing::file_text(file); }

    testing::TempDir dir{"session"};
    fs::path file = dir / "kelvo.dat";
    fs::path backups;    // the sessions' backups folder; none when empty
    std::string locale;  // the user's locale the sessions are given
    FakeSerial* fake = nullptr;
    std::unique_ptr<Session> session;
};

TEST_F(SessionTest, FirstRunWithoutAFileIsEnglishAndWritesOnlyWhatChanged) {
    Session& s = make();
    s.editor().ranges_in_force = RangesInForce::Gyro;
    const SessionStart start = s.start();
    EXPECT_FALSE(start.settings_existed);
    EXPECT_FALSE(start.problem.failed());
    EXPECT_EQ(s.settings().language, LanguageEnglish);
    EXPECT_EQ(s.editor().ranges_in_force, kelvo::RangesInForce::Ordinary)
        << "the ordinary servo's ranges from the start";
    EXPECT_EQ(s.node_address_text(), "00");
    EXPECT_FALSE(s.settings().changed);

    // The window reads its node-address field back (it differs from the
    // designed "25"), which marks the settings changed.
    EXPECT_TRUE(s.take_node_address_text(s.node_address_text()));
    ASSERT_TRUE(s.poll_connection().connected);
    EXPECT_FALSE(s.finish().failed());
    EXPECT_EQ(read(),
              crlf({"USB servo register file!", "", "", "1", "0", "0", "00", "Do'nt edit the file!"}));
    EXPECT_FALSE(fake->is_open()) << "the port is closed after the save";
    EXPECT_TRUE(s.finished());
}

// A first start speaks the locale's language and writes it at the end; once
// a settings file is there, its language line decides whatever the locale.
TEST_F(SessionTest, AFirstStartSpeaksTheLocalesLanguageAndAFileDecidesAfterwards) {
    struct Case {
        const char* locale;
        int first;
    };
    const Case cases[] = {{"zh_CN.UTF-8", LanguageChinese}, {"zh_TW", LanguageChinese},
                          {"en_US.UTF-8", LanguageEnglish}, {"fr_FR.UTF-8", LanguageEnglish},
                          {"C.UTF-8", LanguageEnglish},     {"", LanguageEnglish}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        fs::remove(file);
        locale = c.locale;
        Session& first = make();
        EXPECT_FALSE(first.start().settings_existed);
        EXPECT_EQ(first.settings().language, c.first);
        EXPECT_TRUE(first.take_node_address_text("00"));  // as the window's first show does
        EXPECT_FALSE(first.finish().failed());
        const std::string language_line = c.first == LanguageChinese ? "0" : "1";
        EXPECT_EQ(read(), crlf({"USB servo register file!", "", "", language_line.c_str(), "0", "0", "00",
                                "Do'nt edit the file!"}));

        // The next start reads the file, in either locale.
        for (const char* later : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
            locale = later;
            Session& next = make();
            EXPECT_TRUE(next.start().settings_existed);
            EXPECT_EQ(next.settings().language, c.first) << later;
        }
    }
    // A file that is there but cannot be read starts in English, as before,
    // whatever the locale.
    fs::remove(file);
    fs::create_directory(file);
    locale = "zh_CN.UTF-8";
    Session& unreadable = make();
    EXPECT_TRUE(unreadable.start().settings_existed);
    EXPECT_EQ(unreadable.settings().language, LanguageEnglish);
}

TEST_F(SessionTest, AnUnchangedFileIsLeftByteForByte) {
    const std::string original = crlf({"my header", "\xD6\xD0 gbk", "r2", "1", "3", "2", "25", "my footer"});
    write(original);
    Session& s = make();
    const SessionStart start = s.start();
    EXPECT_TRUE(start.settings_existed);
    EXPECT_EQ(s.settings().link.port_row, 3);
    EXPECT_EQ(s.settings().link.board_row, 2);
    EXPECT_EQ(s.node_address_text(), "25");
    EXPECT_FALSE(s.finish().failed());
    EXPECT_EQ(read(), original);

    // A language chosen twice over, back to the first: the file is written
    // again, with the same values and the standard header and footer.
    write(original);
    Session& again = make();
    again.start();
    EXPECT_FALSE(again.choose_language(LanguageEnglish)) << "the language in use changes nothing";
    EXPECT_FALSE(again.settings().changed);
    EXPECT_TRUE(again.choose_language(LanguageChinese));
    EXPECT_TRUE(again.choose_language(LanguageEnglish));
    EXPECT_FALSE(again.finish().failed());
    EXPECT_EQ(read(), crlf({"USB servo register file!", "\xD6\xD0 gbk", "r2", "1", "3", "2", "25",
                            "Do'nt edit the file!"}));
}

TEST_F(SessionTest, BadLinesStartAsWithoutAFileAndAreWrittenCorrectedOnlyAfterAChange) {
    // Nothing to take: English, COM1, "PWM config", and the file left alone.
    write("garbage");
    Session& s = make();
    EXPECT_TRUE(s.start().settings_existed);
    EXPECT_EQ(s.settings().language, LanguageEnglish);
    EXPECT_EQ(s.settings().link.port_row, 0);
    EXPECT_EQ(s.settings().link.board_row, 0);
    EXPECT_FALSE(s.settings().changed);
    EXPECT_FALSE(s.finish().failed());
    EXPECT_EQ(read(), "garbage");

    // A port row COM9 would need and a language that is no number: the
    // port opened is COM1, and the corrected values go to the file once the
    // user changes something.
    write(crlf({"h", "r1", "r2", "en", "8", "2", "25", "f"}));
    Session& changed = make();
    changed.start();
    EXPECT_FALSE(changed.settings().changed);
    ASSERT_TRUE(changed.poll_connection().connected);
    EXPECT_EQ(fake->last_path(), com_device_path(1, dir.path));
    changed.select_board(1);
    EXPECT_FALSE(changed.finish().failed());
    EXPECT_EQ(read(),
              crlf({"USB servo register file!", "r1", "r2", "1", "0", "1", "25", "Do'nt edit the file!"}));
}

TEST_F(SessionTest, AFileThatCannotBeReadIsReportedAndKept) {
    fs::create_directory(file);
    Session& s = make();
    const SessionStart start = s.start();
    EXPECT_TRUE(start.settings_existed);
    EXPECT_NE(testing::said(start.problem).find(file.string()), std::string::npos)
        << testing::said(start.problem);
    EXPECT_EQ(s.settings().language, LanguageEnglish);

    // Nothing changed: nothing to say at the end.
    EXPECT_FALSE(s.finish().failed());
    EXPECT_TRUE(fs::is_directory(file));

    Session& changed = make();
    changed.start();
    changed.select_board(1);
    const std::string problem = testing::said(changed.finish());
    EXPECT_NE(problem.find("not saved"), std::string::npos) << problem;
    EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;
    EXPECT_TRUE(fs::is_directory(file)) << "left as it was";
}

TEST_F(SessionTest, AFailedSaveIsReportedAndThePortStillCloses) {
    Session& s = make();
    s.start();
    ASSERT_TRUE(s.poll_connection().connected);
    s.select_board(2);
    fs::create_directory(file);  // takes the file's place before the end
    const std::string problem = testing::said(s.finish());
    EXPECT_NE(problem.find("cannot write the settings file"), std::string::npos) << problem;
    EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;
    EXPECT_FALSE(fake->is_open());
    EXPECT_FALSE(s.finish().failed()) << "only the first call does anything";
}

TEST_F(SessionTest, WithoutASettingsFileNothingIsReadOrWritten) {
    Session& s = make(fs::path());
    const SessionStart start = s.start();
    EXPECT_FALSE(start.settings_existed);
    EXPECT_EQ(s.settings().language, 0) << "only a missing settings file means English";
    s.select_port(4);
    EXPECT_FALSE(s.finish().failed());
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST_F(SessionTest, PortHelpNamesTheDeviceAndWhyItDidNotOpen) {
    fs::create_directories(dir / "ports");
    fs::create_symlink("/nonexistent/ttyKELVO", dir / "ports" / "COM2");
    Session& s = make();
    s.start();
    s.select_port(1);
    const std::string com2 = (dir / "ports" / "COM2").string();
    EXPECT_EQ(s.port_help(), "COM2: " + com2 + " -> /nonexistent/ttyKELVO (not present)");

    fake->refuse_open(OpenError::PermissionDenied, "Permission denied");
    EXPECT_FALSE(s.poll_connection().connected);
    const std::string why = s.open_failure_help();
    EXPECT_NE(why.find("COM2 (" + com2 + "): permission denied"), std::string::npos) << why;
    EXPECT_NE(why.find("\nTo fix: add your user"), std::string::npos) << why;
    EXPECT_EQ(s.open_port_help(), "");

    fake->refuse_open(OpenError::Busy, "held elsewhere");
    s.poll_connection();
    EXPECT_EQ(s.open_failure_help().find("To fix"), std::string::npos) << "advice only for permissions";

    fake->plug_in();
    ASSERT_TRUE(s.poll_connection().connected);
    EXPECT_EQ(s.open_failure_help(), "");
    EXPECT_EQ(s.open_port_help(), s.port_help() + " is open");
}

// The same help in Chinese, for the window in Chinese.
TEST_F(SessionTest, PortHelpSpeaksChinese) {
    Session& s = make();
    s.start();
    s.select_port(2);
    const std::string com3 = "COM3 (" + s.port().device_path() + ")";
    struct Case {
        OpenError error;
        const char* message;
        std::string chinese;
    };
    const Case cases[] = {
        {OpenError::NoSuchDevice, "No such file or directory", com3 + "：没有这个设备"},
        {OpenError::Busy, "the port is in use by another program", com3 + "：端口正被其他程序占用"},
        {OpenError::Other, "refused 115200 8N1", com3 + "：无法打开：refused 115200 8N1"},
    };
    for (const Case& c : cases) {
        fake->refuse_open(c.error, c.message);
        s.poll_connection();
        EXPECT_EQ(s.open_failure_help(LanguageChinese), c.chinese);
        EXPECT_EQ(s.open_failure_help(LanguageEnglish), s.open_failure_help());
    }
    fake->refuse_open(OpenError::PermissionDenied, "Permission denied");
    s.poll_connection();
    const std::string why = s.open_failure_help(LanguageChinese);
    EXPECT_EQ(why.rfind(com3 + "：权限不够\n解决办法：", 0), 0u) << why;
    EXPECT_NE(why.find("sudo usermod -aG"), std::string::npos) << why;

    fake->plug_in();
    ASSERT_TRUE(s.poll_connection().connected);
    EXPECT_EQ(s.open_failure_help(LanguageChinese), "");
    EXPECT_EQ(s.open_port_help(LanguageChinese), s.port_help() + " 已打开");
}

TEST_F(SessionTest, ServoFilesGoThroughTheEditor) {
    Session& s = make();
    s.start();
    const fs::path bench = dir / "bench.svo";
    set_text(s.editor().left_angle, "201");
    ASSERT_TRUE(s.save_servo_file(bench.string()).ok);
    EXPECT_EQ(fs::file_size(bench), 32u);

    Session& other = make();
    other.start();
    ASSERT_TRUE(other.open_servo_file(bench.string()).ok);
    EXPECT_EQ(other.editor().left_angle.text, "201");

    // A file that cannot be read leaves the editor as it was.
    set_text(other.editor().left_angle, "17");
    const FileResult missing = other.open_servo_file((dir / "missing.svo").string());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(testing::said(missing.problem).find("missing.svo"), std::string::npos)
        << testing::said(missing.problem);
    EXPECT_EQ(other.editor().left_angle.text, "17");

    const FileResult full = other.save_servo_file("/dev/full");
    EXPECT_FALSE(full.ok);
    EXPECT_NE(testing::said(full.problem).find("/dev/full"), std::string::npos)
        << testing::said(full.problem);
}

TEST_F(SessionTest, OnlyAServoFileOfExactly32BytesReachesTheEditor) {
    Session& s = make();
    s.start();
    // A servo file of other values than the editor's.
    Editor bench;
    set_text(bench.neutral, "1520");
    set_text(bench.left_angle, "201");
    ConfigBlock good_block{};
    EncodeBlock(bench, good_block);
    const fs::path good = dir / "good.svo";
    ASSERT_TRUE(replace_servo_file(good.string(), good_block).ok);

    struct Case {
        const char* name;
        intmax_t size;  // -1: a folder, -2: no file
        const char* says;
    };
    const Case cases[] = {
        {"empty.svo", 0, " holds 0 bytes; a servo file holds exactly 32 bytes"},
        {"short.svo", 31, " holds 31 bytes; a servo file holds exactly 32 bytes"},
        {"long.svo", 33, " holds 33 bytes; a servo file holds exactly 32 bytes"},
        {"huge.svo", 5 << 20, " holds 5242880 bytes; a servo file holds exactly 32 bytes"},
        {"folder.svo", -1, ": Is a directory"},
        {"missing.svo", -2, ": No such file or directory"},
    };
    set_text(s.editor().left_angle, "17");
    ConfigBlock before{};
    EncodeBlock(s.editor(), before);
    for (const Case& c : cases) {
        const fs::path p = dir / c.name;
        if (c.size >= 0) {
            // The good file's bytes, cut short or followed by a sparse tail.
            fs::copy_file(good, p, fs::copy_options::overwrite_existing);
            fs::resize_file(p, uintmax_t(c.size));
        } else if (c.size == -1) {
            fs::create_directory(p);
        }
        const FileResult r = s.open_servo_file(p.string());
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(testing::said(r.problem).find(p.string() + c.says), std::string::npos)
            << testing::said(r.problem);
        ConfigBlock after{};
        EncodeBlock(s.editor(), after);
        EXPECT_EQ(after, before) << c.name;
        EXPECT_EQ(s.editor().left_angle.text, "17") << c.name;
    }

    ASSERT_TRUE(s.open_servo_file(good.string()).ok);
    EXPECT_EQ(s.editor().left_angle.text, "201");
    EXPECT_EQ(s.editor().neutral.text, "1520");
}

TEST_F(SessionTest, SavingReplacesTheFileAsAWhole) {
    Session& s = make();
    s.start();
    set_text(s.editor().left_angle, "201");
    ConfigBlock want{};
    EncodeBlock(s.editor(), want);
    const std::string want_bytes(want.begin(), want.end());

    // A longer file keeps nothing of its tail, so it opens again.
    const fs::path longer = dir / "longer.svo";
    testing::put(longer, std::string(40, '\x77'));
    ASSERT_TRUE(s.save_servo_file(longer.string()).ok);
    EXPECT_EQ(testing::file_text(longer), want_bytes);
    EXPECT_TRUE(s.open_servo_file(longer.string()).ok);

    // Through a link to a file of mode 0600: the link stays, the file it
    // points at is replaced and keeps its mode.
    const fs::path real = dir / "real.svo", link = dir / "link.svo";
    testing::put(real, std::string(40, '\x77'));
    fs::permissions(real, fs::perms(0600));
    fs::create_symlink(real, link);
    ASSERT_TRUE(s.save_servo_file(link.string()).ok);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::file_size(real), 32u);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
}

TEST_F(SessionTest, TransfersOnAClosedPortFailWithTheirReason) {
    Session& s = make();
    s.start();
    fake->refuse_open(OpenError::NoSuchDevice, "no adapter");
    EXPECT_FALSE(s.poll_connection().connected);
    const std::string before = s.editor().neutral.text;
    using Transfer = TransferResult (Session::*)();
    for (const Transfer transfer : {Transfer(&Session::read_config), Transfer(&Session::write_config),
                                    Transfer(&Session::init_config)}) {
        const TransferResult r = (s.*transfer)();
        EXPECT_EQ(r.kind, ResultFailure);
        const std::string why = reason_text(r.reason, LanguageEnglish);
        EXPECT_NE(why.find("the port is not open"), std::string::npos) << why;
    }
    EXPECT_EQ(s.editor().neutral.text, before);
    EXPECT_TRUE(fake->writes().empty());
}

// After a successful Write or Initialize the editor shows what the servo now
// holds: the device's steps, and for Write the protection settings the servo
// kept; the edits count as saved.
TEST_F(SessionTest, WriteAndInitializeShowWhatTheServoNowHolds) {
    Session& s = make();
    s.start();
    testing::SimulatedAdapter adapter;
    adapter.attach(*fake);
    set_field(adapter.servo, field::prot1_time, 25);  // the servo's own protection time
    ASSERT_TRUE(s.poll_connection().connected);

    click(s.editor().gyro_button);
    paste_text(s.editor(), s.editor().boost, "615", false);  // still being edited
    ASSERT_EQ(s.write_config().kind, ResultSuccess);
    EXPECT_EQ(s.editor().boost.text, "612") << "6.25 µs steps from 25 µs";
    EXPECT_EQ(s.editor().prot1_time.text, "2.5") << "Write kept the servo's protection time";
    EXPECT_FALSE(s.unsaved_edits());

    paste_text(s.editor(), s.editor().boost, "1237", true);  // the step makes it 1235
    EXPECT_TRUE(s.unsaved_edits());
    ASSERT_EQ(s.init_config().kind, ResultSuccess);
    EXPECT_EQ(s.editor().boost.text, "1238") << "code 194 is 1237.5 µs";
    EXPECT_EQ(get_field(adapter.servo, field::adapter_id), 0x05u);
    EXPECT_FALSE(s.unsaved_edits());
}

// Servo -> Gyro, then a Save, a Write or an Initialize, then Gyro -> Servo:
// what was stored holds the gyro's steps, and the window, which shows the
// block it stored again, still gives every value from before the switch
// back: the store was no edit.
TEST_F(SessionTest, StoringInTheGyroKindIsNoEditForTheSwitchBack) {
    struct Way {
        const char* what;
        std::function<bool(Session&, const fs::path&)> store;
    } ways[] = {
        {"save", [](Session& s, const fs::path& f) { return s.save_servo_file(f.string()).ok; }},
        {"write", [](Session& s, const fs::path&) { return s.write_config().kind == ResultSuccess; }},
        {"initialize", [](Session& s, const fs::path&) { return s.init_config().kind == ResultSuccess; }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Session& s = make();
        s.start();
        testing::SimulatedAdapter adapter;
        adapter.attach(*fake);
        ASSERT_TRUE(s.poll_connection().connected);
        ASSERT_EQ(s.read_config().kind, ResultSuccess);
        Editor& ed = s.editor();
        ed.extended_panel_visible = false;  // as the window shows it
        paste_text(ed, ed.uncontrolled_pos, "777", true);
        paste_text(ed, ed.neutral, "1501", true);
        paste_text(ed, ed.pulse_lower, "1001", true);
        click(ed.gyro_button);
        ConfigBlock shown{};
        EncodeBlock(ed, shown);

        const fs::path saved = dir / "gyro.svo";
        ASSERT_TRUE(way.store(s, saved));
        ConfigBlock stored = adapter.servo;
        if (std::string(way.what) == "save") {
            std::ifstream in(saved, std::ios::binary);
            in.read(reinterpret_cast<char*>(stored.data()), 32);
        }
        // The gyro's steps are what was stored.
        EXPECT_EQ(get_field(stored, field::servo_kind), 1u);
        EXPECT_EQ(get_field(stored, field::uncontrolled_pos), get_field(shown, field::uncontrolled_pos));
        EXPECT_EQ(get_field(stored, field::neutral), get_field(shown, field::neutral));
        EXPECT_FALSE(s.unsaved_edits());

        click(ed.ordinary_button);
        EXPECT_EQ(ed.uncontrolled_pos.text, "777");
        EXPECT_EQ(ed.neutral.text, "1501");
        EXPECT_EQ(ed.pulse_lower.text, "1001");
    }
}

// A transfer on a worker thread keeps the link it started with: the board,
// node address and port the user chooses meanwhile go into the settings at
// once, reach the port only once the transfer has ended, and the poll
// leaves the port alone while it runs.
TEST_F(SessionTest, ATransferKeepsTheLinkItStartedWith) {
    Session& s = make();
    s.start();
    ASSERT_TRUE(s.take_node_address_text("3C"));
    s.select_board(2);  // CAN, node 3C
    testing::SimulatedAdapter adapter;
    adapter.attach(*fake);
    ASSERT_TRUE(s.poll_connection().connected);
    const int opens = fake->open_count();

    std::atomic<bool> halfway{false}, chosen{false};
    adapter.answer = [&](int index, const testing::Bytes&) {
        if (index == 12) {
            halfway = true;
            // The transfer waits here until the user has chosen.
            for (int i = 0; i < 2000 && !chosen; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return testing::SimulatedAdapter::Answer::Normal;
    };
    fake->clear_written();
    TransferResult result;
    std::thread worker([&] { result = s.read_config(nullptr); });
    while (!halfway) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.select_board(1);
    ASSERT_TRUE(s.take_node_address_text("07"));
    s.select_port(4);
    EXPECT_FALSE(s.poll_connection().changed) << "the poll waits for the transfer";
    chosen = true;
    worker.join();

    EXPECT_EQ(result.kind, ResultSuccess) << reason_text(result.reason, LanguageEnglish);
    const std::vector<std::vector<uint8_t>> frames = fake->writes();
    ASSERT_GT(frames.size(), 30u);
    for (const std::vector<uint8_t>& f : frames) {
        ASSERT_GE(f.size(), 5u);
        EXPECT_EQ(f[2], 2) << "every frame of the transfer on the CAN path";
        EXPECT_EQ(f[4], 0x3C) << "addressed to the node it started with";
    }
    EXPECT_EQ(s.settings().link.board_row, 1);
    EXPECT_EQ(s.settings().link.node_address, 0x07);
    EXPECT_EQ(s.settings().link.port_row, 4);
    EXPECT_EQ(s.port().target().board_row, 2) << "not yet on the port";
    EXPECT_EQ(fake->open_count(), opens) << "nor was the port closed under the transfer";

    // The next poll gives the port the new link: another port, so it opens
    // that one.
    s.poll_connection();
    EXPECT_EQ(s.port().target().board_row, 1);
    EXPECT_EQ(s.port().target().port_row, 4);
    EXPECT_EQ(fake->open_count(), opens + 1);
    EXPECT_EQ(fake->last_path(), s.port().device_path()) << "COM5 opened";
    fake->clear_written();
    ASSERT_EQ(s.read_config().kind, ResultSuccess);
    for (const std::vector<uint8_t>& f : fake->writes()) EXPECT_EQ(f[2], 3) << "the RS485 path now";
}

// Compare with servo takes the field being edited, as a Write would, reads
// the servo and changes neither the editor nor the servo.
TEST_F(SessionTest, CompareWithServoSeesTheFieldBeingEditedAndChangesNothing) {
    Session& s = make();
    s.start();
    testing::SimulatedAdapter adapter;
    adapter.attach(*fake);
    ASSERT_TRUE(s.poll_connection().connected);
    const ConfigBlock servo = adapter.servo;
    paste_text(s.editor(), s.editor().neutral, "1520", false);  // still being edited
    const Session::ServoComparison c = s.compare_with_servo();
    ASSERT_EQ(c.read.kind, ResultSuccess);
    ASSERT_EQ(c.comparison.changes.size(), 1u);
    EXPECT_STREQ(c.comparison.changes[0].field->field, "neutral");
    EXPECT_EQ(c.comparison.changes[0].servo, "1500");
    EXPECT_EQ(c.comparison.changes[0].written, "1520");
    EXPECT_TRUE(c.comparison.binds);
    EXPECT_EQ(adapter.servo, servo);
    EXPECT_TRUE(adapter.of(0x21).empty());
    EXPECT_EQ(s.editor().neutral.text, "1520");
    EXPECT_TRUE(s.unsaved_edits()) << "a comparison is no Read";

    // With the adapter silent the comparison fails as a Read would.
    adapter.answer = [](int, const testing::Bytes&) { return testing::SimulatedAdapter::Answer::Silent; };
    const Session::ServoComparison failed = s.compare_with_servo();
    EXPECT_EQ(failed.read.kind, ResultFailure);
    EXPECT_EQ(failed.read.reason.step, FailedStep::Probe);
}

// The backup a Write keeps is the servo's block as it was; restoring it puts
// a servo that a Write left half written back as it was, byte for byte,
// with the bits a Write would have cleared.
TEST_F(SessionTest, AWriteThatFailsHalfWayIsUndoneFromItsBackup) {
    backups = dir / "data" / "backups";
    Session& s = make();
    s.start();
    testing::SimulatedAdapter adapter;
    adapter.attach(*fake);
    ConfigBlock old = ReferenceBlock;
    set_field(old, field::boost, 77);
    set_field(old, field::prot2en, 1);
    old[15] = 0x5C;
    old[30] = 0x21;
    adapter.servo = old;
    ASSERT_TRUE(s.poll_connection().connected);

    // The adapter never answers the write of byte 14.
    adapter.answer = [](int, const testing::Bytes& m) {
        return m[1] == 0x21 && m[2] == 14 ? testing::SimulatedAdapter::Answer::Silent
                                          : testing::SimulatedAdapter::Answer::Normal;
    };
    paste_text(s.editor(), s.editor().neutral, "1600", true);
    const TransferResult failed = s.write_config();
    ASSERT_EQ(failed.kind, ResultFailure);
    EXPECT_EQ(failed.reason.write, (WriteProgress{WriteOutcome::Part, 13, 31, 0, 14}));
    EXPECT_NE(adapter.servo, old) << "half written";
    EXPECT_EQ(s.editor().neutral.text, "1600") << "the editor keeps the edits";

    const BackupResult& backup = s.last_backup();
    ASSERT_TRUE(backup.ok) << testing::said(backup.problem);
    EXPECT_EQ(backup.file.parent_path(), backups);
    EXPECT_EQ(testing::file_text(backup.file), std::string(old.begin(), old.end()));

    adapter.answer = nullptr;
    adapter.requests.clear();
    const TransferResult restored = s.restore_backup(backup.file);
    ASSERT_EQ(restored.kind, ResultSuccess) << reason_text(restored.reason, LanguageEnglish);
    // Byte for byte, but bound to the adapter in use, as the Write would
    // have left it.
    ConfigBlock bound = old;
    bound[29] = 0x05;
    EXPECT_EQ(adapter.servo, bound) << "byte for byte";
    EXPECT_EQ(restored.stored, bound);
    EXPECT_EQ(restored.backup_adapter_id, std::nullopt);
    EXPECT_EQ(adapter.of(0x21).size(), 31u);
    EXPECT_EQ(s.editor().boost.text, "1012") << "the editor shows the block restored";
    EXPECT_FALSE(s.unsaved_edits());
    EXPECT_EQ(fs::file_size(backup.file), 32u) << "a restore keeps no backup of its own";
    EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 1);
}

// A backup made through another adapter binds the servo to this one when
// restored, and the window's words say so; the editor shows the block as
// the servo now holds it.
TEST_F(SessionTest, ARestoreThroughAnotherAdapterBindsTheServoToIt) {
    Session& s = make();
    s.start();
    testing::SimulatedAdapter adapter;
    adapter.attach(*fake);
    adapter.servo[29] = 0x05;
    ASSERT_TRUE(s.poll_connection().connected);
    ConfigBlock kept = ReferenceBlock;
    set_field(kept, field::boost, 77);
    kept[29] = 0x07;
    const fs::path file = dir / "from-07.svo";
    ASSERT_TRUE(replace_servo_file(path_text(file), kept).ok);

    const TransferResult r = s.restore_backup(file);
    ASSERT_EQ(r.kind, ResultSuccess) << reason_text(r.reason, LanguageEnglish);
    EXPECT_EQ(adapter.servo[29], 0x05);
    EXPECT_EQ(r.backup_adapter_id, 0x07);
    EXPECT_EQ(s.editor().boost.text, "1012");
    EXPECT_EQ(restored_text(path_text(file), r.backup_adapter_id, r.adapter_id, LanguageEnglish),
              "The servo holds " + path_text(file) +
                  " again (the backup was made through adapter 07; the servo is now bound to this adapter, "
                  "05).");
    // Read and Write go through this adapter afterwards.
    EXPECT_EQ(s.read_config().kind, ResultSuccess);
    EXPECT_EQ(s.write_config().kind, ResultSuccess);
}

// A Write that cannot keep its backup stops before its first byte, unless
// the user chose to write anyway.
TEST_F(SessionTest, AWriteKeepsABackupOnlyWhereOneIsAskedFor) {
    struct Case {
        const char* what;
        bool folder;             // the session has a backups folder ...
        bool folder_is_a_file;   // ... with a file in its place
        bool own_before_write;   // the caller's control brings its own
        bool stop_before_start;  // the caller stops the Write before it begins
        bool anyway;             // write_config_anyway
        bool kept;               // the session's backup was made
        bool attempted;          // ... or at least tried
        bool written;            // the servo got the editor's block
    } cases[] = {
        {"no backups folder", false, false, false, false, false, false, false, true},
        {"a backups folder", true, false, false, false, false, true, true, true},
        {"the caller's own before_write", true, false, true, false, false, false, false, true},
        {"a file in the folder's place", true, true, false, false, false, false, true, false},
        {"a file in the folder's place, written anyway", true, true, false, false, true, false, true, true},
        {"a Write stopped before it read the servo", true, false, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir data("backups");
        backups = c.folder ? data / "kelvo" / "backups" : fs::path();
        if (c.folder_is_a_file) {
            fs::create_directories(backups.parent_path());
            testing::put(backups, "not a folder");
        }
        Session& s = make();
        s.start();
        testing::SimulatedAdapter adapter;
        adapter.attach(*fake);
        ASSERT_TRUE(s.poll_connection().connected);
        paste_text(s.editor(), s.editor().neutral, "1600", true);
        TransferControl control;
        int offered = 0;
        if (c.own_before_write) control.before_write = [&](const ConfigBlock&, uint8_t) { ++offered; };
        if (c.stop_before_start) control.request_cancel();
        const TransferResult r = c.anyway ? s.write_config_anyway(&control) : s.write_config(&control);
        EXPECT_EQ(r.kind == ResultSuccess, c.written) << reason_text(r.reason, LanguageEnglish);
        EXPECT_EQ(adapter.servo != ReferenceBlock, c.written);
        const bool held = c.attempted && !c.kept && !c.anyway;
        EXPECT_EQ(s.write_held_for_backup(), held);
        if (held) {
            EXPECT_EQ(r.reason.step, FailedStep::Cancelled);
            EXPECT_TRUE(adapter.of(0x21).empty()) << "no byte was written";
        }
        EXPECT_EQ(offered, c.own_before_write ? 1 : 0);
        EXPECT_EQ(bool(control.before_write), c.own_before_write)
            << "the session's hook does not stay behind";
        const BackupResult& b = s.last_backup();
        EXPECT_EQ(b.ok, c.kept) << testing::said(b.problem);
        EXPECT_EQ(!b.ok && b.problem.failed(), c.attempted && !c.kept);
        if (c.attempted && !c.kept) {
            EXPECT_NE(testing::said(b.problem).find(backups.string()), std::string::npos)
                << testing::said(b.problem);
        }
        const bool folder_there = fs::is_directory(backups);
        EXPECT_EQ(folder_there, c.kept);
        if (c.kept) {
            EXPECT_EQ(b.file.parent_path(), backups);
            EXPECT_EQ(testing::file_text(b.file), std::string(ReferenceBlock.begin(), ReferenceBlock.end()));
        }
    }
}

// Two windows over one settings file: each writes what it changed over the
// file as the other left it, so neither undoes the other.
TEST_F(SessionTest, TwoRunsKeepWhatEachChanged) {
    for (bool file_at_start : {false, true}) {
        SCOPED_TRACE(file_at_start ? "a file at the start" : "no file at the start");
        fs::remove(file);
        if (file_at_start)
            write(
                crlf({"USB servo register file!", "kept", "", "0", "4", "2", "25", "Do'nt edit the file!"}));
        auto run = [&] {
            SessionOptions options;
            options.settings_file = file;
            options.ports_parent = dir.path;
            options.device = std::make_unique<FakeSerial>();
            auto s = std::make_unique<Session>(std::move(options));
            s->start();
            // As the window's first show does with its node-address field.
            s->take_node_address_text(s->node_address_text());
            return s;
        };
        auto a = run();
        auto b = run();
        auto c = run();
        a->select_board(1);
        c->choose_language(a->settings().language == 0 ? 1 : 0);
        const int32_t language = c->settings().language;
        EXPECT_FALSE(a->finish().failed());
        b->select_port(6);
        b->choose_theme(Theme::Dark);
        EXPECT_FALSE(b->finish().failed());
        EXPECT_FALSE(c->finish().failed());
        AppSettings on_disk;
        ASSERT_TRUE(LoadSettings(on_disk, file).existed);
        EXPECT_EQ(on_disk.link.board_row, 1) << "a's board";
        EXPECT_EQ(on_disk.link.port_row, 6) << "b's port";
        EXPECT_EQ(on_disk.language, language) << "c's language";
        EXPECT_EQ(on_disk.theme, Theme::Dark) << "b's theme";
        EXPECT_EQ(on_disk.link.node_address, file_at_start ? 0x25 : 0x00);
        if (file_at_start) {
            EXPECT_EQ(on_disk.kept_line1, "kept");
        }
    }
}

// A run that leaves the node address as it found it does not write its own
// copy over the one another run changed, whether the two overlap or one
// starts after the other has closed.
TEST_F(SessionTest, ANodeAddressOnlyTheFirstRunChangedIsKept) {
    auto run = [&] {
        SessionOptions options;
        options.settings_file = file;
        options.ports_parent = dir.path;
        options.device = std::make_unique<FakeSerial>();
        auto s = std::make_unique<Session>(std::move(options));
        s->start();
        // As the window's first show does with its node-address field.
        s->take_node_address_text(s->node_address_text());
        return s;
    };
    for (const bool overlapping : {true, false}) {
        SCOPED_TRACE(overlapping ? "the two runs overlap" : "one after the other");
        write(crlf({"USB servo register file!", "", "", "0", "4", "2", "25", "Do'nt edit the file!"}));
        auto first = run();
        std::unique_ptr<Session> second;
        if (overlapping) second = run();
        first->select_board(2);
        EXPECT_TRUE(first->take_node_address_text("3C"));
        EXPECT_FALSE(first->finish().failed());
        if (!overlapping) second = run();
        second->choose_language(1);
        EXPECT_FALSE(second->finish().failed());
        AppSettings on_disk;
        ASSERT_TRUE(LoadSettings(on_disk, file).existed);
        EXPECT_EQ(on_disk.link.node_address, 0x3C) << "the first run's";
        EXPECT_EQ(on_disk.language, 1) << "the second run's";
    }
}

// kelvo --theme is for one run; the View menu's choice is a setting, and
// wins over the run's.
TEST_F(SessionTest, ARunsThemeIsNotKeptAndAChosenOneIs) {
    const std::string eight =
        crlf({"USB servo register file!", "", "", "1", "0", "0", "25", "Do'nt edit the file!"});
    write(eight);
    Session& s = make();
    s.start();
    EXPECT_EQ(s.theme(), Theme::System);
    s.use_theme_for_run(Theme::Dark);
    EXPECT_EQ(s.theme(), Theme::Dark);
    EXPECT_FALSE(s.settings().changed);
    EXPECT_FALSE(s.finish().failed());
    EXPECT_EQ(read(), eight) << "nothing changed, nothing written";

    Session& again = make();
    again.start();
    again.use_theme_for_run(Theme::Dark);
    EXPECT_FALSE(again.choose_theme(Theme::Dark)) << "the theme in force stays";
    EXPECT_TRUE(again.settings().changed);
    EXPECT_TRUE(again.choose_theme(Theme::Light));
    EXPECT_EQ(again.theme(), Theme::Light);
    EXPECT_FALSE(again.finish().failed());
    EXPECT_EQ(read(), eight + "theme=light\r\n");

    Session& third = make();
    third.start();
    EXPECT_EQ(third.theme(), Theme::Light);
    EXPECT_TRUE(third.choose_theme(Theme::System));
    EXPECT_FALSE(third.finish().failed());
    EXPECT_EQ(read(), eight) << "the desktop's theme is the 8 lines again";
}

// A preset is opened and saved as a servo file is, and counts as one: the
// editor shows it and holds no unsaved edits. The recent files are the
// servo files opened and saved, not the presets.
TEST_F(SessionTest, PresetsAndRecentFilesGoThroughTheEditor) {
    SessionOptions options;
    options.device = std::make_unique<FakeSerial>();
    options.state_folder = dir / "state";
    options.presets = {dir / "presets", dir / "shipped"};
    Session s(std::move(options));
    s.start();
    Editor& ed = s.editor();
    set_text(ed.boost, "1500");
    ASSERT_TRUE(s.unsaved_edits());
    const PresetResult saved = s.save_preset("bench", PresetReplace::Ask);
    ASSERT_TRUE(saved.ok());
    EXPECT_FALSE(s.unsaved_edits());
    ConfigBlock block{};
    EncodeBlock(ed, block);
    ConfigBlock in_file{};
    ASSERT_TRUE(read_servo_file(saved.preset.file.string(), in_file).ok);
    EXPECT_EQ(in_file, block);
    EXPECT_EQ(s.save_preset("bench", PresetReplace::Ask).outcome, PresetOutcome::AskToReplace);

    set_text(ed.boost, "800");
    ASSERT_TRUE(s.unsaved_edits());
    const PresetResult opened = s.open_preset("bench");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(ed.boost.text, "1500");
    EXPECT_FALSE(s.unsaved_edits());
    set_text(ed.boost, "800");
    EXPECT_EQ(s.open_preset("missing").problem.fault, PresetFault::NotFound);
    EXPECT_EQ(ed.boost.text, "800") << "a preset not opened leaves the editor";
    EXPECT_TRUE(s.recent_files().files().empty()) << "presets are no recent files";

    const fs::path a = dir / "a.svo";
    const fs::path b = dir / "b.svo";
    ASSERT_TRUE(s.save_servo_file(a.string()).ok);
    ASSERT_TRUE(s.save_servo_file(b.string()).ok);
    ASSERT_TRUE(s.open_servo_file(a.string()).ok);
    EXPECT_FALSE(s.open_servo_file((dir / "missing.svo").string()).ok);
    EXPECT_EQ(s.recent_files().files(), (std::vector<fs::path>{a, b}));
    EXPECT_EQ(read_recent_files(dir / "state" / RecentFilesFile), (std::vector<fs::path>{a, b}));
    // A file that has gone is taken off the list; one that is there stays.
    fs::remove(b);
    EXPECT_FALSE(s.forget_recent_file_if_gone(a));
    EXPECT_TRUE(s.forget_recent_file_if_gone(b));
    EXPECT_EQ(s.recent_files().files(), (std::vector<fs::path>{a}));
}

TEST_F(SessionTest, ABackupFileThatCannotBeUsedIsRefusedBeforeAnythingIsSent) {
    Session& s = make();
    s.start();
    testing::SimulatedAdapter adapter;
    adapter.attach(*fake);
    ASSERT_TRUE(s.poll_connection().connected);
    testing::put(dir / "short.svo", "12345");
    const struct {
        fs::path file;
        const char* says;
    } cases[] = {
        {dir / "missing.svo", ": No such file or directory"},
        {dir / "short.svo", " holds 5 bytes; a servo file holds exactly 32 bytes"},
        {dir.path, ": Is a directory"},
    };
    set_text(s.editor().left_angle, "17");
    for (const auto& c : cases) {
        const TransferResult r = s.restore_backup(c.file);
        EXPECT_EQ(r.kind, ResultFailure);
        EXPECT_EQ(r.reason.step, FailedStep::BackupFile);
        EXPECT_EQ(r.reason.write.outcome, WriteOutcome::NotWrite);
        const std::string why = reason_text(r.reason, LanguageEnglish);
        EXPECT_EQ(why.rfind("the backup file cannot be used: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.file.string() + c.says), std::string::npos) << why;
    }
    EXPECT_TRUE(adapter.requests.empty());
    EXPECT_EQ(s.editor().left_angle.text, "17");
    EXPECT_EQ(adapter.servo, ReferenceBlock);
}

}  // namespace
}  // namespace kelvo
