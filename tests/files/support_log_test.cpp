#include "files/support_log.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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
    // tm_year counts from 1900 and tm_mon from 0, so 4 is May. timegm reads the fields as UTC
    // whatever TZ says; mktime would take 10:04:05 as local time and land two hours early.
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
    // Quotes come with an empty text, a space, an equals sign, a quote, a backslash or a control
    // character. UTF-8 bytes above 0x7F are not control characters and stay bare.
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
    // Same entry, but adapter and result are left out although both are set.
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
    // An empty port drops its key altogether, while an unset adapter keeps the key and shows a
    // dash.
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
    // The count, not the array, decides how many bytes are shown. 1234 + 998765 = 999999 µs, the
    // last microsecond before the second turns.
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
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(log.parent_path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"kelvo.log", "kelvo.log.1", "kelvo.log.lock"}));
}

// A file of exactly the limit has reached it and is rotated before the next
// line; one byte less is not.
TEST(SupportLog, AFileRotatesOnceItHoldsTheLimit) {
    testing::TempDir dir("support-log");
    const fs::path log = dir / SupportLogFile;
    const fs::path older = dir / "kelvo.log.1";
    constexpr uint64_t Limit = 100;
    for (const uint64_t size : {Limit - 1, Limit, Limit + 1}) {
        SCOPED_TRACE(size);
        fs::remove(older);
        const std::string before = std::string(size - 1, 'a') + "\n";
        testing::put(log, before);
        ASSERT_EQ(append_rotating(log, "next\n", Limit), 0);
        if (size < Limit) {
            EXPECT_EQ(file_text(log), before + "next\n");
            EXPECT_FALSE(fs::exists(older));
        } else {
            EXPECT_EQ(file_text(log), "next\n");
            EXPECT_EQ(file_text(older), before);
        }
    }
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The log, its older half and its lock are the user's alone, also in a
// folder that was there before, whatever the umask.
TEST(SupportLog, TheFilesAreTheUsersAlone) {
    testing::TempDir dir("support-log");
    const fs::path log = dir / SupportLogFile;
    const mode_t old_mask = ::umask(022);
    const int first = append_rotating(log, "1\n", 2);
    const int second = append_rotating(log, "2\n", 2);
    ::umask(old_mask);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 0);
    for (const char* name : {"kelvo.log", "kelvo.log.1", "kelvo.log.lock"})
        EXPECT_EQ(mode_of(dir / name), 0600u) << name;
}

// Appends lines from a child process with the user's file size limit at
// limit bytes (and SIGXFSZ ignored, so that a write past it fails with
// EFBIG rather than ending the program): what append_rotating returned.
int append_with_size_limit(const fs::path& log, const std::string& text, rlim_t limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit to{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &to) != 0) ::_exit(255);
        ::_exit(append_rotating(log, text, SupportLogLimit) & 0xFF);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A full disk lets only part of a line in: that part is taken out again, so
// the log never holds half a line, and the next line starts where it
// should. A line cut short by an older program (or one killed as it wrote)
// is ended before the next one.
TEST(SupportLog, ALineThatDoesNotGoInWholeLeavesNothing) {
    testing::TempDir dir("support-log");
    const fs::path log = dir / SupportLogFile;
    const std::string first = "2026-05-01T12:00:00+02:00 kelvo-cli read device=/dev/ttyUSB0 result=ok\n";
    ASSERT_EQ(append_rotating(log, first, SupportLogLimit), 0);
    const std::string second(200, 'b');
    EXPECT_EQ(append_with_size_limit(log, second + "\n", first.size() + 50), EFBIG);
    EXPECT_EQ(file_text(log), first) << "nothing of the line that did not fit";
    ASSERT_EQ(append_rotating(log, "third\n", SupportLogLimit), 0);
    EXPECT_EQ(file_text(log), first + "third\n");

    std::ofstream(log, std::ios::binary | std::ios::app) << "cut sho";
    ASSERT_EQ(append_rotating(log, "fourth\n", SupportLogLimit), 0);
    EXPECT_EQ(file_text(log), first + "third\ncut sho\nfourth\n");
}

// Programs that write one log at the same time (two windows, kelvo-cli
// beside them) lose no line to each other's rotation: with as many lines as
// one rotation takes, every line of every writer is in the log or its older
// half, each whole.
TEST(SupportLog, EightWritersAtOnceLoseNoLine) {
    testing::TempDir dir("support-log");
    constexpr int Writers = 8, Lines = 40, Trials = 25;
    constexpr uint64_t Limit = 8 * 1024;
    int lossy = 0;
    std::string first_loss;
    for (int trial = 0; trial < Trials; ++trial) {
        const fs::path log = dir / std::to_string(trial) / SupportLogFile;
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int w = 0; w < Writers; ++w) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                char c;
                [[maybe_unused]] const ssize_t n = ::read(go[0], &c, 1);
                int failed = 0;
                for (int i = 0; i < Lines; ++i) {
                    char line[64];
                    // 38 bytes: 8 x 40 x 38 is between the limit and twice it.
                    std::snprintf(line, sizeof line, "writer %d line %03d %19s\n", w, i, "-");
                    if (append_rotating(log, line, Limit) != 0) ++failed;
                }
                ::_exit(failed);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]);
        bool failed = false;
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
        EXPECT_FALSE(failed) << "every append succeeds";
        std::set<std::string> seen;
        size_t broken = 0;
        for (const fs::path& file : {fs::path(log.string() + ".1"), log})
            for (const std::string& line : testing::lines_of_file(file)) {
                if (line.size() != 37 || !line.starts_with("writer ")) ++broken;
                seen.insert(line);
            }
        if (seen.size() != size_t(Writers * Lines) || broken != 0) {
            if (lossy++ == 0)
                first_loss = "trial " + std::to_string(trial) + ": " + std::to_string(seen.size()) +
                             " different lines, " + std::to_string(broken) + " broken";
        }
    }
    EXPECT_EQ(lossy, 0) << "of " << Trials << " trials; first: " << first_loss;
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
