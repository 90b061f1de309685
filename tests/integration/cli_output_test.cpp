// kelvo-cli's output for programs and for silence: the --json of show, read,
// diff and compare, held against the files and the servo they describe; -q,
// which says nothing but failures and still does the work; and a servo file
// on standard output, which a terminal gets only when forced.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/config_block.h"
#include "tests/integration/cli_run.h"
#include "tests/integration/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Json = nlohmann::ordered_json;

// Turns an argument list into one line for failure messages, so that a failing case in a table can
// be told from its neighbours. Each word is followed by a space, the last one too; an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += a + " ";
    return out;
}

// The one JSON document a run printed; discarded (is_discarded) when its
// output is none.
Json json_of(const CliRun& r) { return Json::parse(r.out, nullptr, false); }

// What show --json says of file.
Json shown(const TempDir& dir, const std::string& file) {
    // The status check does not stop the caller: after a failed run the result is whatever json_of
    // made of the output, which may be a discarded value.
    const CliRun r = run_cli(dir, {"show", "--json", file});
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    return json_of(r);
}

// Two upper-case digits with a leading zero, the form --json gives bytes in: 5 becomes "05" and
// 0x3C becomes "3C". The buffer holds the two digits and the terminating zero, which is enough
// because a uint8_t has no third digit.
std::string hex(uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// The order of the arguments matters: the first is the left file, or the servo as it is, and the
// second is the right file, or the servo after a Write.
Json change(const Json& from, const Json& to) { return Json{{"from", from}, {"to", to}}; }

// A difference of two values objects (show --json), as diff --json and
// compare --json give it: the kind when it differs, then every field that
// differs, each as {"from", "to"}; skip names fields no side may differ in.
void expect_field_changes(const Json& got, const Json& from, const Json& to, const std::string& what,
                          const std::function<bool(const std::string&)>& skip = {}) {
    // A kind that is the same on both sides must be absent from the report, not given as a change
    // from a value to itself. Both sides are const, so indexing them needs the key to be there; an
    // object from show --json is expected.
    if (from["servo_kind"] != to["servo_kind"])
        EXPECT_EQ(got["servo_kind"], change(from["servo_kind"], to["servo_kind"])) << what;
    else
        EXPECT_FALSE(got.contains("servo_kind")) << what;
    // An ASSERT in this helper returns from the helper alone, and the calling test goes on with
    // its own checks.
    ASSERT_TRUE(got["fields"].is_object()) << what << got.dump();
    size_t differing = 0;
    // The walk goes over the fields of one side and takes the other side to have the same names.
    // Each field is looked up in the report whether it differs or not, so an unchanged field that
    // is reported fails as much as a changed one that is left out.
    for (const auto& [name, value] : from["fields"].items()) {
        // A skipped field has two things to prove: the report does not list it, and its value
        // really is the same on both sides. Without the second check a report could hide a change
        // by naming the field as kept.
        if (skip && skip(name)) {
            EXPECT_FALSE(got["fields"].contains(name)) << what << ": " << name;
            EXPECT_EQ(value, to["fields"][name]) << what << ": " << name << " changed though kept";
            continue;
        }
        if (value == to["fields"][name]) {
            EXPECT_FALSE(got["fields"].contains(name)) << what << ": " << name;
            continue;
        }
        ++differing;
        EXPECT_EQ(got["fields"][name], change(value, to["fields"][name])) << what << ": " << name;
    }
    // The loop asks about names it knows. The count catches the rest: if two fields differ and the
    // report has three entries, one of them is for a name that is no field.
    EXPECT_EQ(got["fields"].size(), differing) << what << ": " << got["fields"].dump();
}

TEST(CliJson, DiffHoldsWhatShowSaysOfEachSide) {
    TempDir dir;
    const std::string plain = dir / "plain.svo", gyro = dir / "gyro.svo";
    const std::string inverted = dir / "inverted.svo", byte0 = dir / "byte0.svo";
    ASSERT_EQ(run_cli(dir, {"encode", "-o", plain}).status, 0);
    ASSERT_EQ(
        run_cli(dir, {"encode", "servo_kind=gyro", "boost=1235", "lock=Y", "prot1en=1", "-o", gyro}).status,
        0);
    // Every bit of bytes 1-31 turned over: lists with no item (null), edit
    // texts beyond their ranges, and bits no field shows.
    Bytes bits = file_bytes(plain);
    // Starting at 1 leaves byte 0 equal to the plain file's, so plain against inverted has 31
    // differing bytes and none at key "0". The operand of ~ is widened to int, and the cast brings
    // it back to a byte: 0x00 becomes 0xFF.
    for (size_t i = 1; i < bits.size(); ++i) bits[i] = uint8_t(~bits[i]);
    testing::put(inverted, bits);
    // Only byte 0, which no field shows.
    bits = file_bytes(plain);
    // This pair shows that a difference can be in the bytes alone: the fields object is then empty
    // while bytes has an entry for key "0".
    bits[0] = 0x5A;
    testing::put(byte0, bits);

    // Gyro and inverted are compared in both directions, so a report with "from" and "to" swapped
    // cannot pass. The last pair is a file against itself, which must give empty objects and
    // status 0.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {plain, gyro}, {plain, inverted}, {gyro, inverted}, {inverted, gyro}, {plain, byte0}, {gyro, gyro},
    };
    for (const auto& [a, b] : pairs) {
        const std::string what = fs::path(a).filename().string() + " " + fs::path(b).filename().string();
        const CliRun r = run_cli(dir, {"diff", "--json", a, b});
        const Json got = json_of(r);
        // Output that does not parse comes back as a discarded value, not as an exception. The
        // test has to stop here, since the checks below index into the document.
        ASSERT_FALSE(got.is_discarded()) << what << ": " << r.out << r.err;
        EXPECT_EQ(r.err, "") << what;
        expect_field_changes(got, shown(dir, a), shown(dir, b), what);

        const Bytes x = file_bytes(a), y = file_bytes(b);
        ASSERT_TRUE(got["bytes"].is_object()) << what;
        // Built from the two files themselves and not from the report, as with the fields. The
        // keys are decimal positions and the values hex, so a change in byte 10 from 0 to 255 is
        // expected as "10": {"from": "00", "to": "FF"}.
        size_t differing = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const std::string key = std::to_string(i);
            if (x[i] == y[i]) {
                EXPECT_FALSE(got["bytes"].contains(key)) << what << ": byte " << i;
                continue;
            }
            ++differing;
            EXPECT_EQ(got["bytes"][key], change(hex(x[i]), hex(y[i]))) << what << ": byte " << i;
        }
        EXPECT_EQ(got["bytes"].size(), differing) << what;
        // The status follows the bytes, not the fields: files whose only difference is in bits no
        // field shows still give 1.
        EXPECT_EQ(r.status, differing > 0 ? 1 : 0) << what;

        // The lines say the same, one a difference.
        const CliRun text = run_cli(dir, {"diff", a, b});
        // Lines are counted by their newlines, each comparison adding 0 or 1. A changed kind, two
        // changed fields and three changed bytes must make 1 + 2 + 3 = 6 lines; two equal files
        // must print nothing.
        size_t lines = 0;
        for (const char c : text.out) lines += c == '\n';
        EXPECT_EQ(lines, got["fields"].size() + got["bytes"].size() + (got.contains("servo_kind") ? 1 : 0))
            << what << "\n"
            << text.out;
    }
}

TEST(CliJson, ReadAndCompareAgainstTheServo) {
    TempDir dir;
    const std::string servo = dir / "servo.svo", bench = dir / "bench.svo";
    // The servo gets protection settings that the bench file does not name, so that the Write
    // below has something to keep. The other settings differ between the two files to give compare
    // something to report.
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "boost=750", "lock=Y", "prot1en=1", "prot1_time=2.5",
                            "-o", servo})
                  .status,
              0);
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "dead_band=3.0", "-o", bench}).status, 0);
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--block", servo, "--adapter-id", "3C"})) << sim.error;

    // read --json: what show --json says of the file it saved.
    const std::string got = dir / "got.svo";
    CliRun r = run_cli(dir, {"read", "--device", sim.slave_path, "--json", "-o", got});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json read = json_of(r);
    ASSERT_FALSE(read.is_discarded()) << r.out;
    EXPECT_EQ(read, shown(dir, got));
    // The check before this one compares two outputs made from the same saved file. This one goes
    // back to the block the simulator was started with, so it also shows that the value came from
    // the servo.
    EXPECT_EQ(read["fields"]["boost"], shown(dir, servo)["fields"]["boost"]);

    // compare --json: from the servo's values to those a Write leaves.
    r = run_cli(dir, {"compare", "--device", sim.slave_path, "--json", bench});
    EXPECT_EQ(r.status, 1) << r.err;
    const Json compared = json_of(r);
    ASSERT_FALSE(compared.is_discarded()) << r.out << r.err;
    ASSERT_TRUE(compared["kept"].is_array()) << compared.dump();
    // The state before the Write is taken from the file read off the servo and not from the one
    // given to the simulator, because compare too works from what the servo returns.
    const Json before = shown(dir, got);
    const Bytes servo_bytes = file_bytes(got);
    ASSERT_EQ(run_cli(dir, {"write", "--device", sim.slave_path, bench}).status, 0);
    const std::string after_file = dir / "after.svo";
    ASSERT_EQ(run_cli(dir, {"read", "--device", sim.slave_path, "-o", after_file}).status, 0);
    const Json after = shown(dir, after_file);
    const Bytes after_bytes = file_bytes(after_file);
    const Json kept = compared["kept"];
    // The report names the fields a Write keeps. Those are passed as the ones to skip, so each
    // must be missing from the changes and must also have the same value in the Read made after
    // the Write.
    expect_field_changes(compared, before, after, "compare", [&](const std::string& name) {
        return std::find(kept.begin(), kept.end(), Json(name)) != kept.end();
    });
    // The protection settings are what the Write keeps.
    EXPECT_NE(std::find(kept.begin(), kept.end(), Json("prot1_time")), kept.end()) << kept.dump();
    // Binding the servo to this adapter.
    ConfigBlock b{}, a{};
    // The field accessors want a ConfigBlock, so the file bytes are copied into one. The copy is
    // as long as the file, which therefore must not be longer than the block.
    std::copy(servo_bytes.begin(), servo_bytes.end(), b.begin());
    std::copy(after_bytes.begin(), after_bytes.end(), a.begin());
    // If the servo already held this adapter's id there would be no change to report and the next
    // check would prove nothing.
    ASSERT_NE(get_field(b, field::adapter_id), get_field(a, field::adapter_id));
    EXPECT_EQ(compared["adapter_id"], change(hex(uint8_t(get_field(b, field::adapter_id))), "3C"));
    // Each byte change that compare foretold is looked up in the two Reads. A key that is no
    // number, or is past the end of the file, throws and fails the test instead of reading beyond
    // the data.
    for (const auto& [key, value] : compared["bytes"].items()) {
        const size_t i = std::stoul(key);
        EXPECT_EQ(value, change(hex(servo_bytes.at(i)), hex(after_bytes.at(i)))) << "byte " << key;
    }

    // Written: nothing more would change.
    r = run_cli(dir, {"compare", "--device", sim.slave_path, "--json", bench});
    // With nothing left to change, fields and bytes are still there as empty objects, while
    // adapter_id and servo_kind are left out altogether. A program reading the output has to
    // expect both forms.
    EXPECT_EQ(r.status, 0) << r.err;
    const Json again = json_of(r);
    EXPECT_EQ(again["fields"], Json::object()) << r.out;
    EXPECT_EQ(again["bytes"], Json::object()) << r.out;
    EXPECT_FALSE(again.contains("adapter_id")) << r.out;
    EXPECT_FALSE(again.contains("servo_kind")) << r.out;
}

TEST(CliJson, NotWithWhatWouldMixIntoIt) {
    TempDir dir;
    const std::string file = dir / "a.svo";
    ASSERT_EQ(run_cli(dir, {"encode", "-o", file}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The device in the first case does not exist, yet the expected message is about the options,
    // so the clash is found before the port is opened. The other two give the options in opposite
    // orders and expect the same wording for both.
    const Case cases[] = {
        // Standard output carries the servo file itself.
        {{"read", "--device", "/nonexistent", "--json", "-o", "-"},
         "kelvo-cli: --json cannot go with -o -: standard output carries the servo file\n"},
        {{"show", "--json", "-q", file},
         "kelvo-cli: show: --json and --quiet cannot be given together; see kelvo-cli show --help\n"},
        {{"diff", "-q", "--json", file, file},
         "kelvo-cli: diff: --json and --quiet cannot be given together; see kelvo-cli diff --help\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, 2) << joined(c.args);
        EXPECT_EQ(r.out, "") << joined(c.args);
        EXPECT_EQ(r.err, c.says) << joined(c.args);
    }
}

// ---- -q -----------------------------------------------------------------

TEST(CliQuiet, SaysNothingButFailuresAndStillDoesTheWork) {
    TempDir dir;
    const std::string plain = dir / "plain.svo", gyro = dir / "gyro.svo", servo = dir / "servo.svo";
    ASSERT_EQ(run_cli(dir, {"encode", "-o", plain}).status, 0);
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "-o", gyro}).status, 0);
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1450", "-o", servo}).status, 0);
    SimProcess sim;
    // One simulator serves all the cases below, so what one command writes is what the next one
    // finds. The neutral of 1450 marks this starting block.
    ASSERT_TRUE(sim.start({"--block", servo})) << sim.error;
    const std::string port = sim.slave_path;
    const auto field_of = [&](const std::string& file, const std::string& field) {
        return listed(run_cli(dir, {"show", file}).out, field);
    };

    struct Case {
        std::vector<std::string> args;
        int status;
        std::function<void()> then;  // what must have been done
    };
    // The order of the cases is part of the test. The read sees 1450, the write saves that block
    // as before.svo and makes the servo a gyro, the next compare finds no difference, init writes
    // the plain file, and restore brings 1450 back from before.svo. Moving a case changes the
    // status or value expected of those after it.
    const std::vector<Case> cases = {
        {{"show", "-q", plain}, 0, {}},
        {{"diff", "-q", plain, gyro}, 1, {}},
        {{"diff", "--quiet", plain, plain}, 0, {}},
        // Not a number: the field keeps its value, and nothing is said of it.
        {{"encode", "-q", "neutral=abc", "boost=99999", "-o", dir / "e.svo"},
         0,
         [&] {
             EXPECT_EQ(field_of(dir / "e.svo", "neutral"), field_of(plain, "neutral"));
             // A number beyond the range is not refused without --strict: 99999 is brought down to
             // 3000 and stored, and -q leaves that unsaid as well.
             EXPECT_EQ(field_of(dir / "e.svo", "boost"), "3000");
         }},
        // --trace says where the trace goes, unless quiet.
        {{"read", "-q", "--trace", "--device", port, "-o", dir / "r.svo"},
         0,
         [&] { EXPECT_EQ(field_of(dir / "r.svo", "neutral"), "1450"); }},
        {{"compare", "-q", "--device", port, plain}, 1, {}},
        {{"write", "-q", "--device", port, "--backup", dir / "before.svo", gyro},
         0,
         [&] {
             // The backup must hold the servo as it was before the Write, hence 1450 and not the
             // gyro file's neutral. The restore case further down depends on it.
             EXPECT_EQ(field_of(dir / "before.svo", "neutral"), "1450");
             ASSERT_EQ(run_cli(dir, {"read", "--device", port, "-o", dir / "w.svo"}).status, 0);
             EXPECT_EQ(field_of(dir / "w.svo", "servo_kind"), "gyro");
         }},
        {{"compare", "-q", "--device", port, gyro}, 0, {}},
        {{"init", "-q", "--device", port, plain}, 0, {}},
        {{"restore", "-q", "--device", port, dir / "before.svo"},
         0,
         [&] {
             ASSERT_EQ(run_cli(dir, {"read", "--device", port, "-o", dir / "back.svo"}).status, 0);
             EXPECT_EQ(field_of(dir / "back.svo", "neutral"), "1450");
         }},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, c.status) << joined(c.args) << "\n" << r.err;
        EXPECT_EQ(r.out, "") << joined(c.args);
        EXPECT_EQ(r.err, "") << joined(c.args);
        // Cases that leave nothing to look at have an empty function here, and calling an empty
        // std::function throws.
        if (c.then) c.then();
    }

    // A run of --repeat: neither the questions nor the count, but the log.
    const std::string log = dir / "bench.csv";
    const std::string answers = dir / "answers.txt";
    // The answers come from a file in place of a keyboard: an empty line, then q to end the run.
    // Together they make two Writes, which with the header gives the three log lines checked
    // below.
    testing::put(answers, "\nq\n");
    const CliRun bench = finish_cli(
        dir, start_cli(dir, {"write", "-q", "--repeat", "--device", port, "--log", log, gyro}, answers));
    EXPECT_EQ(bench.status, 0) << bench.err;
    EXPECT_EQ(bench.out, "");
    EXPECT_EQ(bench.err, "");
    size_t lines = 0;
    for (const char ch : file_text(log)) lines += ch == '\n';
    EXPECT_EQ(lines, 3u) << "a header and two Writes:\n" << file_text(log);
}

TEST(CliQuiet, FailuresAreStillSaid) {
    TempDir dir;
    // These cover a missing file, a value that --strict refuses and a port that cannot be opened.
    // The last has neither port nor file; which of the two is complained of is left open, since
    // the check looks at the start of the message alone.
    const std::vector<std::vector<std::string>> cases = {
        {"show", "-q", dir / "missing.svo"},
        {"encode", "-q", "--strict", "neutral=abc", "-o", dir / "e.svo"},
        {"read", "-q", "--device", "/nonexistent", "-o", dir / "r.svo"},
        {"write", "-q", "--device", "/nonexistent", dir / "missing.svo"},
    };
    for (const auto& args : cases) {
        const CliRun r = run_cli(dir, args);
        EXPECT_EQ(r.status, 2) << joined(args);
        EXPECT_EQ(r.out, "") << joined(args);
        // The prefix "kelvo-cli: " is 11 characters long. An empty standard error compares as
        // different, so a silent failure does not pass.
        EXPECT_EQ(r.err.compare(0, 11, "kelvo-cli: "), 0) << joined(args) << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "e.svo"));
}

// ---- a servo file on a terminal -----------------------------------------

struct TerminalRun {
    // Stays -1 when no terminal could be made, a value no exit status can have.
    int status = -1;
    std::string seen;  // everything the terminal got, standard error's too
};

// Runs kelvo-cli with args on a terminal of its own, in raw mode so that the
// bytes it gets are the bytes written.
TerminalRun run_on_terminal(std::vector<std::string> args) {
    // The program's path goes in before the pointers are taken, because inserting moves the
    // strings and would leave earlier pointers dangling. The list is a copy of the caller's, which
    // gives execv writable strings that live until the call.
    args.insert(args.begin(), Cli);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Raw mode switches off output processing, which would otherwise send a 0x0A byte of a servo
    // file as 0x0D 0x0A, and also echo.
    termios raw{};
    cfmakeraw(&raw);
    int master = -1;
    TerminalRun out;
    // The child gets the new terminal as its standard input, output and error, which is why
    // messages and file bytes arrive in one stream.
    const pid_t pid = ::forkpty(&master, nullptr, &raw, nullptr);
    if (pid < 0) return out;
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The limit keeps a program that hangs from hanging the tests. Leaving the loop closes the
    // master side before the wait, and that hangs up the child's terminal, so a child still
    // running is normally ended by the hangup and can be waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) break;
        // Waiting at most 100 ms at a time brings the loop back to the deadline check even when
        // the program prints nothing. A poll broken off by a signal takes the same way round.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the program and its terminal are gone
        out.seen.append(buffer, size_t(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal gets 128 plus its number, as a shell reports it: a hangup,
    // signal 1, shows as 129. A program that could not be started shows as 127.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

TEST(CliTerminal, AServoFileGoesToATerminalOnlyWhenForced) {
    TempDir dir;
    const std::string refused = "kelvo-cli: servo file not written to a terminal; use -f to force\n";
    // Refused before the adapter is looked for.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"encode", "-o", "-"},
             {"encode", "neutral=1400", "--output", "-"},
             {"read", "--device", "/nonexistent", "-o", "-"},
         }) {
        const TerminalRun r = run_on_terminal(args);
        EXPECT_EQ(r.status, 2) << joined(args);
        EXPECT_EQ(r.seen, refused) << joined(args);
    }

    const std::string file = dir / "gyro.svo";
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "-o", file}).status, 0);
    // The length is given explicitly because a servo file may hold zero bytes, at which a plain C
    // string would end.
    const std::string bytes(reinterpret_cast<const char*>(file_bytes(file).data()), file_bytes(file).size());
    TerminalRun r = run_on_terminal({"encode", "-f", "servo_kind=gyro", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.seen;
    EXPECT_EQ(r.seen, bytes);

    SimProcess sim;
    ASSERT_TRUE(sim.start({"--block", file})) << sim.error;
    const std::string read = dir / "read.svo";
    ASSERT_EQ(run_cli(dir, {"read", "--device", sim.slave_path, "-o", read}).status, 0);
    // The expected bytes are those of an ordinary Read of the same servo made just before, so the
    // test compares a Read to a file with a Read to a terminal. Equality also means that no
    // message was mixed in.
    r = run_on_terminal({"read", "--force", "--device", sim.slave_path, "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.seen;
    EXPECT_EQ(r.seen, file_text(read));
}

}  // namespace
}  // namespace kelvo
