#include "files/support_log.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using namespace std::chrono_literals;

// 2026-05-01 10:04:05 UTC, shown two hours east of UTC.
std::chrono::system_clock::time_point may_day() {
    ::setenv("TZ", "UTC-2", 1);
    ::tzset();
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = 10;
    t.tm_min = 4;
    t.tm_sec = 5;
    return std::chrono::system_clock::from_time_t(::timegm(&t));
}

TEST(SupportLog, ValuesAreQuotedOnlyWhereTheyMustBe) {
    struct Case {
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {"COM3", "COM3"},
        {"/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0",
         "/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0"},
        {"", "\"\""},
        {"no reply to the read of byte 7", "\"no reply to the read of byte 7\""},
        {"a=b", "\"a=b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\ports", "\"C:\\\\ports\""},
        {"two\nlines\tand\r\x01", "\"two\\nlines\\tand\\r\\x01\""},
        {"伺服", "伺服"},
    };
    for (const Case& c : cases) EXPECT_EQ(log_value(c.text), c.value) << c.text;
}

TEST(SupportLog, OneLinePerTransfer) {
    const auto when = may_day();
    SupportLogEntry read;
    read.time = when;
    read.program = "kelvo";
    read.transfer = "read";
    read.port = "COM3";
    read.device = "/dev/ttyUSB2";
    read.board = "pwm";
    read.adapter_id = 0x05;
    read.result = "ok";
    EXPECT_EQ(support_log_line(read),
              "2026-05-01T12:04:05+02:00 kelvo read port=COM3 device=/dev/ttyUSB2 board=pwm adapter=05 "
              "result=ok\n");
    EXPECT_EQ(transfer_begins_line(read),
              "2026-05-01T12:04:05+02:00 kelvo read port=COM3 device=/dev/ttyUSB2 board=pwm begins\n");

    // A device named directly has no COM number; the CAN board names its
    // node; a transfer that failed before the identity has no adapter.
    SupportLogEntry write;
    write.time = when + 1s;
    write.program = "kelvo-cli";
    write.transfer = "write";
    write.device = "/tmp/my ports/adapter";
    write.board = "can";
    write.node = 0x1A;
    write.result = "failed";
    write.reason = "the adapter does not answer: no reply to the status request";
    EXPECT_EQ(
        support_log_line(write),
        "2026-05-01T12:04:06+02:00 kelvo-cli write device=\"/tmp/my ports/adapter\" board=can node=1A "
        "adapter=- result=failed reason=\"the adapter does not answer: no reply to the status request\"\n");
}

TEST(SupportLog, TraceLinesHaveTheMicrosecondAndTheBytes) {
    const auto when = may_day() + 1234us;
    const uint8_t frame[] = {0xFE, 0xAC, 0x01, 0x04, 0x22, 0x10, 0x00, 0x00, 0x32, 0x0A};
    EXPECT_EQ(trace_line(when, "sent", frame, 10),
              "2026-05-01T12:04:05.001234+02:00 sent FE AC 01 04 22 10 00 00 32 0A\n");
    EXPECT_EQ(trace_line(when + 998765us, "sent", frame, 3, "took 3 of 10"),
              "2026-05-01T12:04:05.999999+02:00 sent FE AC 01 took 3 of 10\n");
    EXPECT_EQ(trace_line(when + 1s, "opened", nullptr, 0, "/dev/ttyUSB0"),
              "2026-05-01T12:04:06.001234+02:00 opened /dev/ttyUSB0\n");
}

TEST(SupportLog, AppendingMakesTheFolderForTheUserOnlyAndRotatesAtTheLimit) {
    testing::TempDir dir("support-log");
    const fs::path log = dir / "state" / "kelvo" / SupportLogFile;
    const fs::path older = dir / "state" / "kelvo" / "kelvo.log.1";
    const std::string line(40, 'a');

    ASSERT_EQ(append_rotating(log, line + "1\n", 100), 0);
    for (const fs::path& folder : {dir / "state", dir / "state" / "kelvo"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    ASSERT_EQ(append_rotating(log, line + "2\n", 100), 0);
    ASSERT_EQ(append_rotating(log, line + "3\n", 100), 0);
    EXPECT_EQ(file_text(log), line + "1\n" + line + "2\n" + line + "3\n")
        << "under the limit before each line";
    EXPECT_FALSE(fs::exists(older));

    // 126 bytes have reached the limit: the next line begins a new file.
    ASSERT_EQ(append_rotating(log, line + "4\n", 100), 0);
    EXPECT_EQ(file_text(log), line + "4\n");
    EXPECT_EQ(file_text(older), line + "1\n" + line + "2\n" + line + "3\n");

    // The next rotation replaces the older file: at most two are kept.
    ASSERT_EQ(append_rotating(log, line + "5\n" + line + "6\n" + line + "7\n", 100), 0);
    ASSERT_EQ(append_rotating(log, line + "8\n", 100), 0);
    EXPECT_EQ(file_text(older), line + "4\n" + line + "5\n" + line + "6\n" + line + "7\n");
    EXPECT_EQ(file_text(log), line + "8\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(log.parent_path()), fs::directory_iterator()), 2);
}

TEST(SupportLog, ALineThatCannotBeWrittenIsAnErrorNumber) {
    testing::TempDir dir("support-log");
    testing::put(dir / "plain", "a file where a folder should be");
    EXPECT_EQ(append_rotating(dir / "plain" / "kelvo" / SupportLogFile, "x\n", 100), ENOTDIR);
    EXPECT_NE(append_rotating({}, "x\n", 100), 0);
    fs::create_directory(dir / "kelvo.log");
    EXPECT_NE(append_rotating(dir / "kelvo.log", "x\n", 100), 0) << "a folder in the log's place";
}

}  // namespace
}  // namespace kelvo
