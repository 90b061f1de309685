// kelvo-cli at the bench: settings kept as text and read back, compare
// against the simulated adapter, and write --repeat for one servo after
// another, with the simulator standing in for a fixture that swaps them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/codec.h"
#include "editor/config_block.h"
#include "editor/editor.h"
#include "editor/field_values.h"
#include "files/values_file.h"
#include "tests/integration/cli_run.h"
#include "tests/integration/sim_process.h"
#include "tests/support/window_shows.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using namespace test;  // the kelvo-cli helpers of cli_run.h
using Json = nlohmann::json;

// Turns a file's bytes into the fixed-size block that block_hex takes. The block starts zeroed and
// the copy stops at the shorter of the two sizes, so a short file leaves zeros at the end and a
// long one is cut off.
ConfigBlock as_block(const Bytes& bytes) {
    ConfigBlock b{};
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), b.size()), b.begin());
    return b;
}

// Splits at '\n' and drops it, but keeps a '\r'. A final newline adds no empty line: "a\nb\n"
// gives two lines, "a\n\nb" three. Empty text gives an empty vector, so callers that take front()
// or back() rely on the program having printed something.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A block the window shows as it is (tests/support/window_shows.h; the
// values file tests check thousands, these go through the program).
ConfigBlock typeable(const ConfigBlock& block) { return test::as_window_shows(block).value_or(block); }

// ---- settings as text -------------------------------------------------------

TEST(CliValues, ShowThenEncodeValuesGivesTheSameBlock) {
    TempDir dir;
    // With no assignments encode writes the default block, which is also the only one below that
    // must come back without any message from encode.
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "defaults.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "boost=750", "neutral=760", "pulse_lower=700",
                            "pulse_upper=800", "stretch=32", "lock=Y", "reversion=1", "-o", dir / "gyro.svo"})
                  .status,
              0);
    std::vector<std::string> files = {"defaults.svo", "gyro.svo"};
    // The fixed seed gives the same twelve blocks on every run, so a failure traced as, say,
    // random7.svo can be repeated.
    std::mt19937 random(3);
    for (int i = 0; i < 12; ++i) {
        ConfigBlock raw{};
        for (uint8_t& b : raw) b = uint8_t(random());
        const std::string name = "random" + std::to_string(i) + ".svo";
        // Raw random bytes may hold bits the window cannot show, and show would then warn about
        // them. typeable() replaces them with the block as the window shows it, or keeps the raw
        // block when there is no such form.
        put(dir / name, block_bytes(typeable(raw)));
        files.push_back(name);
    }
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const Bytes block = file_bytes(dir / name);
        CliRun r = run_cli(dir, {"show", dir / name});
        ASSERT_EQ(r.status, 0) << r.err;
        // show puts its warnings about fields the values leave out on stderr, so an empty stderr
        // is the condition for expecting an identical block further down.
        EXPECT_EQ(r.err, "") << "nothing is lost";
        put(dir / "values.txt", r.out);

        r = run_cli(dir, {"show", "--json", dir / name});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // With the last argument false, a parse error gives a discarded value and throws nothing,
        // so the assertion below can print the faulty output.
        const Json doc = Json::parse(r.out, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << r.out;
        // Besides the fields, the JSON carries the whole block as hex, which must agree with the
        // file that was shown.
        EXPECT_EQ(doc["bytes"], block_hex(as_block(block)));
        put(dir / "values.json", r.out);

        for (const char* values : {"values.txt", "values.json"}) {
            // Without this, an encode that reported success but wrote nothing would pass on the
            // file left by the previous round.
            fs::remove(dir / "again.svo");
            r = run_cli(dir, {"encode", "--values", dir / values, "-o", dir / "again.svo"});
            ASSERT_EQ(r.status, 0) << values << ": " << r.err;
            EXPECT_EQ(file_bytes(dir / "again.svo"), block) << values;
            // For the other blocks encode may print messages; only its status and the resulting
            // bytes count.
            if (name == "defaults.svo") {
                EXPECT_EQ(r.err, "") << values;
            }
        }
    }
}

// A block may hold what the window cannot show; show says which fields the
// values leave out, and encode --values indeed gives those bits otherwise.
TEST(CliValues, ShowNamesWhatTheValuesLeaveOut) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    // Starts from the defaults and changes four bytes to values that show cannot express as
    // fields, so that each has to appear in the warning.
    Bytes bytes = file_bytes(dir / "a.svo");
    bytes[0] = 0x5A;
    bytes[29] = 0x05;
    bytes[30] = 0x11;
    // Sets bit 7 alone and leaves the other bits of byte 10, which belong to other fields, as they
    // were.
    bytes[10] |= 0x80;  // reserved_10_7
    put(dir / "bound.svo", bytes);
    // The warning lists the bytes in ascending order, whatever order they were changed in, and
    // gives the field's name for each.
    const std::string lost =
        "kelvo-cli: encode --values gives other bits than " + (dir / "bound.svo").string() +
        " holds in byte 0 (reserved_0_0), byte 10 (reserved_10_7), byte 29 (adapter_id), byte 30 "
        "(reserved_30_0)\n";
    // The empty string stands for the plain text form. *form is then the terminating NUL, so no
    // option is inserted; otherwise the arguments become show, --json, file.
    for (const char* form : {"", "--json"}) {
        std::vector<std::string> args = {"show", dir / "bound.svo"};
        if (*form) args.insert(args.begin() + 1, form);
        const CliRun r = run_cli(dir, args);
        // Leaving bits out is a warning and no failure: the status stays 0 and the values are
        // still printed.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, lost) << form;
        // Both forms go into a file named just "values", so encode has to tell text from JSON by
        // the content and not by an extension.
        put(dir / "values", r.out);
        ASSERT_EQ(run_cli(dir, {"encode", "--values", dir / "values", "-o", dir / "back.svo"}).status, 0);
        // The result equals a.svo and not bound.svo: the four changed bytes fall back to what the
        // default block holds there.
        EXPECT_EQ(file_bytes(dir / "back.svo"), file_bytes(dir / "a.svo")) << form;
    }
}

// Covers the order in which encode applies its sources: the opened block or the defaults, then the
// values file, then the assignments on the command line.
TEST(CliValues, TheValuesFileFirstThenTheArguments) {
    TempDir dir;
    put(dir / "bench.txt", "");
    // Mixes a comment, an empty line, one CRLF ending and plain LF endings. The '\r' must not
    // become part of the value, which the later check for exactly "1550" would show.
    const std::string text =
        "# bench 3: the neutral a little right\n"
        "\n"
        "pulse_lower=1550\r\n"
        "neutral=1600\n"
        "lock=Y\n";
    put(dir / "bench.txt", text);
    // The file says lock=Y and the argument lock=N; the argument is applied later and wins.
    CliRun r = run_cli(dir, {"encode", "--values", dir / "bench.txt", "lock=N", "-o", dir / "b.svo"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The limit 1550 lies above the default neutral of 1500 but below the file's 1600. Checked
    // line by line against the default it would be out of order, so the values have to be judged
    // together.
    EXPECT_EQ(r.err, "") << "the lower limit waits for the neutral after it";
    r = run_cli(dir, {"show", dir / "b.svo"});
    EXPECT_EQ(listed(r.out, "pulse_lower"), "1550");
    EXPECT_EQ(listed(r.out, "neutral"), "1600");
    EXPECT_EQ(listed(r.out, "lock"), "N");

    // With --from, the file's values go onto the opened block, and what the
    // window would correct is said as for arguments.
    const std::string json = R"({"fields": {"boost": 1234, "dead_band": 20}})";
    put(dir / "more.json", json);
    r = run_cli(dir, {"encode", "--from", dir / "b.svo", "--values", dir / "more.json", "-o", dir / "c.svo"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "kelvo-cli: boost=1234 is stored as 1225\n"
              "kelvo-cli: dead_band=20 is outside 0.4-13; 13.0 is stored\n");
    r = run_cli(dir, {"show", dir / "c.svo"});
    // more.json does not name neutral, so the 1600 from b.svo must survive. Without --from it
    // would be back at 1500.
    EXPECT_EQ(listed(r.out, "neutral"), "1600");
    EXPECT_EQ(listed(r.out, "dead_band"), "13.0");
}

// Each fault gives status 2, a single message and no output file, even when valid assignments come
// before the faulty one.
TEST(CliValues, AFaultyValuesFileWritesNothing) {
    TempDir dir;
    struct Case {
        const char* content;  // nullptr: no file at all
        std::string says;
    };
    const std::string file = dir / "v.txt";
    // Line numbers start at 1 and count empty lines too: in the second case lock=maybe is the
    // third line although it is only the second assignment. JSON faults name the field or the
    // parse error instead of a line.
    const Case cases[] = {
        {"neutral=1520\nlock=Y\nnosuch=1\n", file + ", line 3: unknown field 'nosuch'"},
        {"neutral=1520\n\nlock=maybe\n", file + ", line 3: lock has no item 'maybe' (items: N Y)"},
        {"neutral 1520\n", file + ", line 1: not a FIELD=VALUE assignment: 'neutral 1520'"},
        {"{\"fields\": {\"neutral\": 1520,}}", file + ": not valid JSON: "},
        {"{\"fields\": {\"lock\": true}}",
         file + ": fields.lock takes a number or a text, not true or false"},
        {nullptr, "cannot read " + file + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // The previous case left its file behind; the nullptr case needs it gone to reach the "No
        // such file" message.
        fs::remove(file);
        if (c.content) put(file, c.content);
        const CliRun r = run_cli(dir, {"encode", "--values", file, "-o", dir / "out.svo"});
        EXPECT_EQ(r.status, 2);
        // rfind with position 0 matches only at the start, so this is a prefix test. The invalid
        // JSON case needs it, since the parser's own details follow the expected text.
        EXPECT_EQ(r.err.rfind("kelvo-cli: " + c.says, 0), 0u) << r.err;
        // One newline means one message: reading stops at the first fault, and the usage text is
        // not printed along with it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.svo"));
    }
}

// What a values file says is read as it stands: after a byte-order mark,
// with a NUL shown where the warning names it, an empty choice named with
// what it stores; and a FIFO is refused at once, as every other input.
TEST(CliValues, WhatAValuesFileSaysIsReadAndSaid) {
    TempDir dir;
    const std::string file = dir / "v.txt";
    struct Case {
        // A std::string, because one case contains a NUL that would end a C string. That case
        // gives its length, 8 for "boost=12" plus the NUL, the 3 and the newline, 11 in all. Its
        // literal is split in two because "\03" written together would be read as one octal
        // escape.
        std::string content;
        int status;
        // Compared in full, so a missing message counts as well: in the case with three empty
        // values, stretch= must pass without one. An empty lock is stored as Y although the
        // default block has N, so empty does not mean "leave the default". A JSON null acts like
        // the empty text.
        std::string err;
        const char* field;  // shown afterwards with this value
        const char* value;
    } cases[] = {
        {"\xEF\xBB\xBFneutral=1520\n", 0, "", "neutral", "1520"},
        {"\xEF\xBB\xBF{\"fields\": {\"neutral\": 1530}}", 0, "", "neutral", "1530"},
        {std::string("boost=12\0"
                     "3\n",
                     11),
         0, "kelvo-cli: boost=12\\03 is not a number; it keeps 1000\n", "boost", "1000"},
        {"lock=\nprot_pwm_err=\nstretch=\n", 0,
         "kelvo-cli: lock= is stored as Y\nkelvo-cli: prot_pwm_err= is stored as 8\n", "lock", "Y"},
        {"{\"fields\": {\"lock\": null}}", 0, "kelvo-cli: lock= is stored as Y\n", "lock", "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        put(file, c.content);
        const CliRun r = run_cli(dir, {"encode", "--values", file, "-o", dir / "out.svo"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(listed(run_cli(dir, {"show", dir / "out.svo"}).out, c.field), c.value);
    }
    // A FIFO with no writer: refused, not waited on.
    const std::string fifo = dir / "fifo";
    // Opening a FIFO for reading normally blocks until a writer opens it, and none ever does here.
    // The program must therefore find out the file's type without such an open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const CliRun r = run_cli(dir, {"encode", "--values", fifo, "-o", dir / "fifo.svo"});
    // A generous limit: it only tells a prompt refusal from a wait and is no measure of speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kelvo-cli: cannot read " + fifo + ": not a regular file\n");
    EXPECT_FALSE(fs::exists(dir / "fifo.svo"));
}

// ---- compare ------------------------------------------------------------------

const std::string KeptLine =
    "not compared, since a Write keeps the servo's own: prot1_cancle prot1en prot1_time prot2_time prot1_pwm "
    "prot2_pwm prot_pot_err pot_sam_times prot_pwm_err\n";

// Runs compare against servos in several states. Each case checks the lines printed, the status (0
// for no change, 1 for some change) and that the servo's block is the same afterwards.
TEST(CliCompare, SaysWhatAWriteWouldChangeAndWritesNothing) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "lock=Y", "-o", dir / "new.svo"}).status, 0);
    // What the servo holds after a Write of new.svo through adapter 05.
    const Bytes written = [&] {
        Bytes b = file_bytes(dir / "new.svo");
        b[29] = 0x05;
        return b;
    }();
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "defaults.svo"}).status, 0);
    // Sets fields of both kinds: prot1en, prot1_time and pot_sam_times stay the servo's own in a
    // Write, while prot2en does not.
    ASSERT_EQ(run_cli(dir, {"encode", "prot1en=1", "prot1_time=12.5", "pot_sam_times=40", "prot2en=1", "-o",
                            dir / "protected.svo"})
                  .status,
              0);
    struct Case {
        const char* what;
        Bytes servo;
        std::string out;
        int status;
    };
    // Byte 30 is overwritten by a Write and has to be reported; byte 15 is not. As byte 30 belongs
    // to no shown field here, it is reported as raw hex, old value first.
    Bytes reserved = written;
    reserved[30] = 0x11;
    reserved[15] = 0x22;  // kept from the servo: no change
    Bytes protected_servo = file_bytes(dir / "protected.svo");
    protected_servo[29] = 0x05;
    // In the protected case the servo differs from new.svo in six fields, but only lock, neutral
    // and prot2en get a line; the other three are named in KeptLine. Its adapter_id is already 05,
    // so that line appears only for the unbound servo, going from 00 to 05.
    const Case cases[] = {
        {"a servo that already holds it", written, "A Write would change nothing.\n" + KeptLine, 0},
        {"an unbound servo with the defaults", file_bytes(dir / "defaults.svo"),
         "lock: N -> Y\nneutral: 1500 -> 1520\nadapter_id: 00 -> 05\n" + KeptLine, 1},
        {"bits the window does not show", reserved, "byte 30: 11 -> 00\n" + KeptLine, 1},
        // Its protection settings stay, but protection 2 is always cleared.
        {"a servo with protection settings", protected_servo,
         "lock: N -> Y\nneutral: 1500 -> 1520\nprot2en: 1 -> 0\n" + KeptLine, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir / "servo.svo", c.servo);
        SimProcess sim;
        // With --save the simulator writes its block back to servo.svo, so a byte that compare
        // changed would show up in the file.
        ASSERT_TRUE(sim.start({"--block", dir / "servo.svo", "--save"})) << sim.error;
        const CliRun r = run_cli(dir, {"compare", "--device", sim.slave_path, dir / "new.svo"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        // Stop the simulator before reading servo.svo, so that what it saves is already in the
        // file when the bytes are compared.
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(file_bytes(dir / "servo.svo"), c.servo) << "compare writes nothing";
    }
}

// Checks that compare and write agree on what a Write does: after writing new.svo, compare with
// the same file has to report nothing.
TEST(CliCompare, AfterAWriteNothingWouldChange) {
    TempDir dir;
    ASSERT_EQ(
        run_cli(dir, {"encode", "servo_kind=gyro", "boost=615", "neutral=760", "-o", dir / "new.svo"}).status,
        0);
    SimProcess sim;
    // One simulator serves all three commands, so the second compare reads the block that the
    // write left in it. Without --save, servo.svo itself plays no part after the start.
    ASSERT_TRUE(sim.start({"--block", dir / "servo.svo"})) << sim.error;
    CliRun r = run_cli(dir, {"compare", "--device", sim.slave_path, dir / "new.svo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("servo_kind: servo -> gyro\n"), std::string::npos) << r.out;
    ASSERT_EQ(run_cli(dir, {"write", "--device", sim.slave_path, dir / "new.svo"}).status, 0);
    r = run_cli(dir, {"compare", "--device", sim.slave_path, dir / "new.svo"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "A Write would change nothing.\n" + KeptLine);
}

// A failed read also ends with status 1, the same as "something would change". The two differ in
// their output: a failure leaves stdout empty and gives its reason on stderr.
TEST(CliCompare, AServoThatCannotBeReadGivesTheReason) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "new.svo"}).status, 0);
    struct Case {
        std::vector<std::string> sim_args;
        std::string err;
    } cases[] = {
        {{"--bound", "3C"},
         "kelvo-cli: Read config failed: servo is bound to adapter 3C, this adapter is 05\n"},
        {{"--fault", "silent"}, "kelvo-cli: Read config failed: the adapter does not answer: no reply to "},
    };
    for (const Case& c : cases) {
        SimProcess sim;
        ASSERT_TRUE(sim.start(c.sim_args)) << sim.error;
        const CliRun r = run_cli(dir, {"compare", "--device", sim.slave_path, dir / "new.svo"});
        EXPECT_EQ(r.status, 1);
        // Only the start is compared, because the message for the silent adapter goes on after "no
        // reply to ".
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A device that cannot be opened gives 2, whereas an adapter that was opened but failed to
    // read gives 1.
    const CliRun r = run_cli(dir, {"compare", "--device", dir / "no-such-tty", dir / "new.svo"});
    EXPECT_EQ(r.status, 2) << r.err;
}

// ---- servo after servo ----------------------------------------------------------

// The lines of a CSV log after its header, split at the commas (the tests'
// reasons hold none).
std::vector<std::vector<std::string>> log_rows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = lines_of(file_text(path));
    // Starts at 1 to skip the header. A log with no lines, or with the header alone, gives no
    // rows, so callers can poll the size while the program is still running.
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> cells;
        std::istringstream in(lines[i]);
        for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
        // getline yields no cell after a last comma: "a,b," would give two cells. Adding the empty
        // one keeps the count at commas plus one.
        if (lines[i].ends_with(',')) cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// Polls every 10 ms and returns true as soon as done() holds, or false once the limit has passed.
// done() is tried before the deadline is looked at, so a condition that already holds succeeds
// even with a limit of zero. The steady clock keeps changes of the wall clock out of it.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Three servos through a fixture, which the simulator stands in for in two
// ways: its servo taken out and the next put in (SIGUSR1, SIGUSR2), or the
// whole adapter unplugged and another plugged in at the same path (the
// simulator restarted with the next servo's block).
TEST(CliRepeat, YesWritesEachServoTheFixturePutsIn) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "adapter replugged" : "servo swapped");
        TempDir dir;
        ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "lock=Y", "-o", dir / "new.svo"}).status, 0);
        // What each servo should hold after its Write: the bytes of new.svo with the adapter's id
        // 05 in byte 29, which the Write puts in.
        Bytes wanted = file_bytes(dir / "new.svo");
        wanted[29] = 0x05;
        std::vector<Bytes> servos;
        // A different boost for each servo makes the blocks distinct, so the "before" column of
        // the log shows which servo was read for which row.
        for (const char* boost : {"boost=1500", "boost=2000", "boost=700"}) {
            ASSERT_EQ(run_cli(dir, {"encode", boost, "-o", dir / "s.svo"}).status, 0);
            servos.push_back(file_bytes(dir / "s.svo"));
        }
        const std::string servo_file = dir / "servo.svo";
        const std::string adapter = dir / "adapter";
        put(servo_file, servos[0]);
        SimProcess sim;
        sim.stderr_path = dir / "sim.log";
        // --link gives the adapter a fixed path. kelvo-cli keeps using that path across a restart,
        // when the simulator's own terminal may get another name.
        const std::vector<std::string> sim_args = {"--block", servo_file, "--save", "--link", adapter};
        ASSERT_TRUE(sim.start(sim_args)) << sim.error;

        const pid_t cli = start_cli(dir, {"write", "--device", adapter, "--repeat", "--yes", "--wait", "20",
                                          "--count", "3", "--log", dir / "bench.csv", dir / "new.svo"});
        ASSERT_GT(cli, 0);
        for (size_t next = 1; next < servos.size(); ++next) {
            // The row in the log is the sign that this servo is finished. Taking the servo out
            // earlier could interrupt its Write.
            ASSERT_TRUE(wait_until([&] { return log_rows(dir / "bench.csv").size() == next; }))
                << file_text(dir / "bench.csv");
            if (restart) {
                EXPECT_EQ(sim.stop(), 0);
            } else {
                // sim.log keeps growing during the test, so the number of "servo taken out"
                // messages must equal the number of swaps so far: one after the first, two after
                // the second.
                const size_t taken = next;
                ::kill(sim.pid, SIGUSR1);
                ASSERT_TRUE(wait_until([&] {
                    const std::string log = file_text(sim.stderr_path);
                    size_t n = 0;
                    for (size_t at = log.find("servo taken out"); at != std::string::npos;
                         at = log.find("servo taken out", at + 1))
                        ++n;
                    return n == taken;
                }));
            }
            // The servo leaves with what was written, and the next comes in.
            EXPECT_EQ(file_bytes(servo_file), wanted) << "servo " << next;
            // Out for a moment, as a hand or a fixture takes it.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            // The next block may go into the file only after the old servo has been saved there
            // and checked, and before the simulator is told to load it.
            put(servo_file, servos[next]);
            if (restart)
                ASSERT_TRUE(sim.start(sim_args)) << sim.error;
            else
                ::kill(sim.pid, SIGUSR2);
        }
        // --count 3 ends the run after the third Write, so the last servo is not taken out and the
        // program exits by itself.
        const CliRun r = finish_cli(dir, cli);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> out = lines_of(r.out);
        // Counts whole lines equal to the text, so each servo is reported exactly once; the total
        // in the last line covers the second one.
        EXPECT_EQ(std::count(out.begin(), out.end(), std::string("servo 1: written")), 1) << r.out;
        EXPECT_EQ(std::count(out.begin(), out.end(), std::string("servo 3: written")), 1) << r.out;
        EXPECT_EQ(out.back(), "3 written, 0 failed");

        EXPECT_EQ(lines_of(file_text(dir / "bench.csv")).front(),
                  "time,servo,port,adapter,result,reason,before");
        const auto rows = log_rows(dir / "bench.csv");
        ASSERT_EQ(rows.size(), 3u);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Seven cells match the seven header columns. The reason is empty for a successful
            // Write but still has its place.
            ASSERT_EQ(rows[i].size(), 7u) << i;
            EXPECT_EQ(rows[i][1], std::to_string(i + 1));
            EXPECT_EQ(rows[i][2], adapter);
            EXPECT_EQ(rows[i][3], "05");
            EXPECT_EQ(rows[i][4], "ok");
            EXPECT_EQ(rows[i][5], "");
            // The log holds the block as it was before the Write, so it must match the servo put
            // in and not new.svo.
            EXPECT_EQ(rows[i][6], block_hex(as_block(servos[i]))) << "servo " << i + 1 << " as read before";
        }
        // The third servo never left the simulator, so its block reaches the file only when the
        // simulator stops.
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(file_bytes(servo_file), wanted) << "the last servo";
    }
}

// Asked for each next servo: a failed Write is shown and logged, and the
// run goes on until q.
TEST(CliRepeat, AskedRunGoesOnAfterAFailureUntilQ) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "-o", dir / "new.svo"}).status, 0);
    // The first servo is written without asking. The two empty lines then start servos 2 and 3,
    // and q answers the third prompt.
    const std::string input = "\n\nq\n";
    put(dir / "input", input);
    // The first Write's three attempts get no reply to their first byte.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--fault", "silent", "--fault-on", "21", "--fault-first", "3"})) << sim.error;
    const CliRun r = finish_cli(dir, start_cli(dir,
                                               {"write", "--device", sim.slave_path, "--repeat", "--log",
                                                dir / "bench.csv", dir / "new.svo"},
                                               dir / "input"));
    // One failure is enough for status 1, even though the run continued and two later Writes
    // succeeded.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string prompt = "Connect the next servo and press Enter (q to stop)\n";
    // No line for servo 1 appears here, since its failure goes to stderr. Its number is still used
    // up, so the next servo is 2.
    EXPECT_EQ(r.out, prompt + "servo 2: written\n" + prompt + "servo 3: written\n" + prompt +
                         "2 written, 1 failed\n");
    EXPECT_EQ(r.err,
              "kelvo-cli: servo 1: Write config failed: writing the block failed: no reply to the write of "
              "byte 1 (3 attempts); no byte was acknowledged but byte 1 may have been written\n");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const auto rows = log_rows(dir / "bench.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][4], "failed");
    EXPECT_NE(rows[0][5].find("byte 1 may have been written"), std::string::npos) << rows[0][5];
    // The simulator was started without --block and holds ReferenceBlock. The failed row still
    // records it, so the servo's former settings can be found in the log.
    EXPECT_EQ(rows[0][6], block_hex(ReferenceBlock)) << "read before the failed write";
    EXPECT_EQ(rows[1][4], "ok");
    EXPECT_EQ(rows[2][4], "ok");

    // A second run appends under the same header.
    ASSERT_EQ(run_cli(dir, {"write", "--device", sim.slave_path, "--log", dir / "bench.csv", dir / "new.svo"})
                  .status,
              0);
    // Three rows plus the new one make four, and with the header five lines; a second header would
    // make it six.
    EXPECT_EQ(log_rows(dir / "bench.csv").size(), 4u);
    EXPECT_EQ(lines_of(file_text(dir / "bench.csv")).size(), 5u);
}

// An unattended run whose fixture stops swapping ends after --wait; it
// failed only when it fell short of --count.
TEST(CliRepeat, YesStopsWhenNoServoComes) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "new.svo"}).status, 0);
    struct Case {
        std::vector<std::string> extra;
        // One servo is written in both cases. Without --count that is a success, status 0; with
        // --count 2 the run is one short and gives 1.
        int status;
    } cases[] = {{{}, 0}, {{"--count", "2"}, 1}};
    for (const Case& c : cases) {
        SimProcess sim;
        // The simulator gets no signal to take its servo out, so after the first Write the program
        // waits for the full second of --wait.
        ASSERT_TRUE(sim.start({})) << sim.error;
        std::vector<std::string> args = {"write",  "--device", sim.slave_path, "--repeat", "--yes",
                                         "--wait", "1"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(dir / "new.svo");
        const CliRun r = run_cli(dir, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, "kelvo-cli: servo 1 was not taken out within 1 s; stopping\n");
        EXPECT_EQ(lines_of(r.out).back(), "1 written, 0 failed");
    }
}

// A log that cannot take a line (a full disk, here a file grown to the
// user's limit) ends the run with status 2 though every Write went through;
// the next run starts its line below the one cut short.
TEST(CliRepeat, ALogThatLosesALineEndsWithTwoAndTheNextStartsANewLine) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "-o", dir / "new.svo"}).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> extra;
    } cases[] = {{"one Write", {}}, {"write --repeat", {"--repeat", "--yes", "--count", "1"}}};
    constexpr size_t Limit = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log has room for a few bytes of the next line only.
        const std::string filler =
            "time,servo,port,adapter,result,reason,before\n" + std::string(Limit - 46 - 20, 'x') + "\n";
        put(dir / "bench.csv", filler);
        SimProcess sim;
        ASSERT_TRUE(sim.start({})) << sim.error;
        std::vector<std::string> args = {"write", "--device", sim.slave_path, "--log", dir / "bench.csv"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(dir / "new.svo");
        // prlimit sets the file size limit for kelvo-cli alone; neither the simulator nor the
        // second run below is bound by it. A write that crosses the limit is cut there, and the
        // next one fails with "File too large".
        const CliRun limited = finish_cli(
            dir, start_cli(dir, args, "/dev/null", {"/usr/bin/prlimit", "--fsize=" + std::to_string(Limit)}));
        EXPECT_EQ(limited.status, 2) << limited.err;
        EXPECT_NE(limited.err.find("kelvo-cli: cannot write the log " + (dir / "bench.csv").string() +
                                   ": File too large"),
                  std::string::npos)
            << limited.err;
        std::string text = file_text(dir / "bench.csv");
        // The size is exactly the limit: the 20 bytes that fitted were kept and the rest of the
        // row was lost.
        ASSERT_EQ(text.size(), Limit) << "a line cut short";
        EXPECT_NE(text.back(), '\n');

        const CliRun again = run_cli(dir, args);
        EXPECT_EQ(again.status, 0) << again.err;
        text = file_text(dir / "bench.csv");
        ASSERT_GT(text.size(), Limit);
        // Index Limit is the first byte after the cut row. Without a newline there, the new row
        // would be joined to the fragment.
        EXPECT_EQ(text[Limit], '\n') << "the cut line is ended before the next one";
        const std::vector<std::string> lines = lines_of(text.substr(Limit + 1));
        ASSERT_EQ(lines.size(), 1u);
        // Six commas make seven cells, so the new row is complete.
        EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 6) << lines[0];
        EXPECT_EQ(text.back(), '\n');
    }
}

// Ctrl+C while the run waits for the next servo ends it at once, with the
// count so far and the status of a stopped transfer; so do SIGTERM and
// SIGHUP, each with its own status.
TEST(CliRepeat, CtrlCEndsTheWaitForTheNextServo) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "new.svo"}).status, 0);
    struct Case {
        int signal;
        // The shell's convention of 128 plus the signal number: SIGINT 2 gives 130, SIGTERM 15
        // gives 143, SIGHUP 1 gives 129.
        int status;
        const char* err;
    } cases[] = {{SIGINT, 130, "kelvo-cli: stopped by Ctrl+C\n"},
                 {SIGTERM, 143, "kelvo-cli: stopped by SIGTERM\n"},
                 {SIGHUP, 129, "kelvo-cli: stopped by SIGHUP\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        // A row left by the previous signal would satisfy the wait below at once, and the signal
        // could then arrive before or during the Write.
        fs::remove(dir / "bench.csv");
        SimProcess sim;
        ASSERT_TRUE(sim.start({})) << sim.error;
        const pid_t cli = start_cli(dir, {"write", "--device", sim.slave_path, "--repeat", "--yes", "--log",
                                          dir / "bench.csv", dir / "new.svo"});
        ASSERT_GT(cli, 0);
        // Once the row is logged the Write is over and the run is waiting for the servo to be
        // changed, which is the state to be interrupted.
        ASSERT_TRUE(wait_until([&] { return log_rows(dir / "bench.csv").size() == 1; }));
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(cli, c.signal), 0);
        const CliRun r = finish_cli(dir, cli);
        // With no --wait given, a prompt end can only come from the signal; two seconds allow for
        // a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(2));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(lines_of(r.out).back(), "1 written, 0 failed");
    }
}

// Starts kelvo-cli with args in a process group of its own, its standard
// input a pipe from `sleep 60` in the same group, as a shell starts
// `sleep 60 | kelvo-cli ...`: a signal to the group ends the writer too,
// and the input ends with the signal. Its output goes to dir's files, as
// start_cli's does. The process id (the group's), or -1.
pid_t start_in_pipeline(const TempDir& dir, const std::vector<std::string>& args) {
    int p[2];
    // With O_CLOEXEC the original descriptors close at exec, while the copies made by dup2 stay
    // open. Otherwise kelvo-cli would itself hold the pipe's write end and never see the end of
    // its input.
    if (::pipe2(p, O_CLOEXEC) != 0) return -1;
    // Blocked and ignored signals stay so across exec. Resetting them makes the children react as
    // under a plain shell, however the test program itself was started.
    const auto child_signals = [] {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    };
    // A copy, because execv wants writable char pointers. argv points into these strings, so the
    // vector must not change once argv has been filled.
    std::vector<std::string> all = args;
    all.insert(all.begin(), Cli);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before the fork, so that the child has little more than system calls left to do. The
    // names have to match those finish_cli reads.
    const std::string out = dir / ".stdout", err = dir / ".stderr";
    const pid_t cli = ::fork();
    // The child and the parent both call setpgid, since either may run first. The group then
    // exists before the writer joins it and before the caller signals it.
    if (cli == 0) {
        ::setpgid(0, 0);
        child_signals();
        ::dup2(p[0], STDIN_FILENO);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(cli, cli);
    // Forked second, because it joins the group named after the first child. The parent later
    // closes both ends of the pipe, so the writer holds the last write end and its death is the
    // end of input.
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::setpgid(0, cli);
        child_signals();
        ::dup2(p[1], STDOUT_FILENO);
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(writer, cli);
    ::close(p[0]);
    ::close(p[1]);
    // The caller has two children to wait for: this one, and the writer, which can be reached
    // through the group id.
    return cli;
}

// write --repeat with its answers from a pipe: a signal at the "press
// Enter" prompt ends the run with the signal's status, counting the servos
// written so far and nothing more, though the same signal ends the pipe's
// writer and so the input.
TEST(CliRepeat, ASignalAtThePromptIsNoEndOfInput) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "new.svo"}).status, 0);
    SimProcess sim;
    ASSERT_TRUE(sim.start({})) << sim.error;
    // The signal and the end of input reach the program almost together, in either order. Several
    // rounds per signal give both orders a chance to occur.
    constexpr int Rounds = 4;
    for (const auto& [signal, name] :
         {std::pair{SIGINT, "Ctrl+C"}, std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}})
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round + 1));
            // An old "press Enter" in the output file would end the wait below before the new
            // process had reached its prompt.
            fs::remove(dir / ".stdout");
            fs::remove(dir / ".stderr");
            const pid_t cli =
                start_in_pipeline(dir, {"write", "--device", sim.slave_path, "--repeat", dir / "new.svo"});
            ASSERT_GT(cli, 0);
            ASSERT_TRUE(wait_until(
                [&] { return file_text(dir / ".stdout").find("press Enter") != std::string::npos; }));
            // The negative id sends the signal to the whole group, kelvo-cli and sleep alike, as a
            // terminal does for Ctrl+C.
            ASSERT_EQ(::kill(-cli, signal), 0);
            const CliRun r = finish_cli(dir, cli);
            ::waitpid(-cli, nullptr, 0);  // the writer
            // Had the program taken the closed pipe for a normal end of input, it would have ended
            // without the signal's status and message.
            EXPECT_EQ(r.status, 128 + signal);
            EXPECT_EQ(r.err, std::string("kelvo-cli: stopped by ") + name + "\n");
            ASSERT_FALSE(lines_of(r.out).empty());
            // The prompt comes only after the first servo, so one Write is counted; the
            // interrupted prompt adds neither a success nor a failure.
            EXPECT_EQ(lines_of(r.out).back(), "1 written, 0 failed");
        }
}

// Among the cases are --yes, --wait and --count without --repeat, --repeat together with --backup,
// numbers out of range, and commands lacking a file or a device. Each has to end with status 2 and
// say something on stderr.
TEST(CliRepeat, OptionsThatDoNotGoTogetherAreUsageErrors) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"write", "--device", "/dev/null", "--yes", "a.svo"},
        {"write", "--device", "/dev/null", "--wait", "5", "a.svo"},
        {"write", "--device", "/dev/null", "--count", "5", "a.svo"},
        {"write", "--device", "/dev/null", "--repeat", "--backup", "b.svo", "a.svo"},
        {"write", "--device", "/dev/null", "--repeat", "--yes", "--wait", "0", "a.svo"},
        {"write", "--device", "/dev/null", "--repeat", "--count", "-1", "a.svo"},
        {"write", "--device", "/dev/null", "--log", "", "a.svo"},
        {"compare", "--device", "/dev/null"},
        {"compare", "a.svo"},
        {"show", "--json"},
        {"encode", "--values", "-o", "x.svo"},
    };
    for (const auto& args : cases) {
        const CliRun r = run_cli(dir, args);
        // Joined only for the failure message, so that it shows which command line was run.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << joined;
    }
}

// The words are searched for literally in the help on stdout, so rewording an option or an example
// there means changing this table too. "Connect the next servo" is also the start of the prompt
// that the asked run expects.
TEST(CliRepeat, HelpNamesEveryBenchOptionWithAnExample) {
    TempDir dir;
    struct Case {
        const char* command;
        std::vector<const char*> words;
    } cases[] = {
        {"show", {"--json", "python3 -m json.tool"}},
        {"encode", {"--values", "kelvo-cli encode --values"}},
        {"compare", {"--port", "--device", "kelvo-cli compare --port", "Exit status"}},
        {"write",
         {"--log", "--repeat", "--yes", "--wait", "--count", "Connect the next servo", "two probes in a row",
          "kelvo-cli write --port COM3 --repeat --yes"}},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli(dir, {c.command, "--help"});
        EXPECT_EQ(r.status, 0) << c.command;
        for (const char* w : c.words) EXPECT_NE(r.out.find(w), std::string::npos) << c.command << ": " << w;
    }
}

}  // namespace
}  // namespace kelvo
