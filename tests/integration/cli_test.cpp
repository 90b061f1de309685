// kelvo-cli as a program: the built binary run with arguments, its output,
// its exit status and the files it leaves, with the simulated adapter on a
// pseudo-terminal for the transfers.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/config_block.h"
#include "editor/field_values.h"
#include "link/posix_serial.h"
#include "tests/integration/cli_run.h"
#include "tests/integration/sim_process.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CliRun;
using test::SimProcess;
using testing::TempDir;
using namespace test;  // the kelvo-cli helpers of cli_run.h

// The complete output of show for the default block, in the order of its fields. It is compared as
// a whole, so a new field, another order or another number of decimals has to be entered here as
// well.
const char* DefaultListing =
    "servo_kind=servo\nmax_duty=82\nboost=1000\nstretch=4\nSoft_Start=0\nk20_sel=0\nspd_sel=0\n"
    "dead_band=6.0\nlock=N\nallow_uncontrolled=0\npulse_lower=1000\npulse_upper=2000\nneutral=1500\n"
    "reversion=0\nuncontrolled_pos=500\nuncontrolled_time=2.0\nleft_angle=128\nright_angle=128\n"
    "prot1_cancle=0\nprot2_cancle=0\nprot1en=0\nprot2en=0\nprot1_time=0\nprot2_time=0\nprot1_pwm=0\n"
    "prot2_pwm=0\nprot_pot_err=0\npot_sam_times=0\nprot_pwm_err=0\nspd=0\n";

// ---- files ----------------------------------------------------------------

TEST(CliFiles, DefaultsSaveTheReferenceBlockAndShowAsOpened) {
    TempDir dir;
    // With no assignments and no --from, encode saves the designed defaults.
    CliRun r = run_cli(dir, {"encode", "-o", dir / "def.svo"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file_bytes(dir / "def.svo"), block_bytes(ReferenceBlock));

    r = run_cli(dir, {"show", dir / "def.svo"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Opening the defaults leaves DBEdit with the decoder's general text:
    // DBUpDown already stands at 60, so no handler rewrites it.
    EXPECT_EQ(r.out, DefaultListing);
    EXPECT_EQ(r.err, "");
}

// Goes from values to a block and back to values, once for each kind, then from that block to a
// second one without assignments. The values chosen lie on their fields' steps; values that get
// moved are covered by the tests that follow.
TEST(CliFiles, EncodeThenShowRoundTripsBothKinds) {
    struct Case {
        std::vector<std::string> assignments;
        // Fields left out of this list are not compared. Each case ends with one that was not
        // assigned, k20_sel or stretch, to show that it kept its default.
        std::vector<std::pair<std::string, std::string>> shown;
    };
    // The gyro case names servo_kind first, because assignments run in order and the switch
    // changes the values already held.
    const Case cases[] = {
        {{"boost=1500",
          "stretch=16",
          "lock=Y",
          "dead_band=2.4",
          "neutral=1400",
          "pulse_lower=900",
          "pulse_upper=2300",
          "reversion=1",
          "Soft_Start=1",
          "prot1en=1",
          "prot1_time=12.5",
          "prot_pot_err=7",
          "prot_pwm_err=3",
          "spd=42",
          "max_duty=50",
          "left_angle=10",
          "uncontrolled_pos=1200",
          "uncontrolled_time=4.5",
          "allow_uncontrolled=1",
          "pot_sam_times=17",
          "prot1_pwm=50"},
         {{"servo_kind", "servo"},
          {"boost", "1500"},
          {"stretch", "16"},
          {"lock", "Y"},
          {"dead_band", "2.4"},
          {"neutral", "1400"},
          {"pulse_lower", "900"},
          {"pulse_upper", "2300"},
          {"reversion", "1"},
          {"Soft_Start", "1"},
          {"prot1en", "1"},
          {"prot1_time", "12.5"},
          {"prot_pot_err", "7"},
          {"prot_pwm_err", "3"},
          {"spd", "42"},
          {"max_duty", "50"},
          {"left_angle", "10"},
          {"uncontrolled_pos", "1200"},
          {"uncontrolled_time", "4.5"},
          {"allow_uncontrolled", "1"},
          {"pot_sam_times", "17"},
          {"prot1_pwm", "50"},
          {"k20_sel", "0"}}},
        {{"servo_kind=gyro", "boost=750", "dead_band=1.7", "neutral=760", "pulse_lower=400",
          "pulse_upper=1100", "uncontrolled_pos=600", "uncontrolled_time=3.5", "k20_sel=1", "spd_sel=1",
          "prot2en=1", "prot2_cancle=1", "prot2_time=0.5", "prot2_pwm=97"},
         {{"servo_kind", "gyro"},
          {"boost", "750"},
          {"dead_band", "1.7"},
          {"neutral", "760"},
          {"pulse_lower", "400"},
          {"pulse_upper", "1100"},
          {"uncontrolled_pos", "600"},
          {"uncontrolled_time", "3.5"},
          {"k20_sel", "1"},
          {"spd_sel", "1"},
          {"prot2en", "1"},
          {"prot2_cancle", "1"},
          {"prot2_time", "0.5"},
          {"prot2_pwm", "97"},
          {"stretch", "4"}}},
    };
    for (const Case& c : cases) {
        // A folder for each case, so that a.svo and b.svo cannot come from the case before.
        TempDir dir;
        std::vector<std::string> args = {"encode"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        args.insert(args.end(), {"-o", dir / "a.svo"});
        CliRun r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(file_bytes(dir / "a.svo").size(), 32u);

        r = run_cli(dir, {"show", dir / "a.svo"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& [field, value] : c.shown)
            EXPECT_EQ(listed(r.out, field), value) << field << "\n" << r.out;
        const std::string listing = r.out;

        // Opened and saved again unchanged: the same block, the same listing.
        r = run_cli(dir, {"encode", "--from", dir / "a.svo", "-o", dir / "b.svo"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Comparing the bytes also catches a change in bits that the listing does not show.
        EXPECT_EQ(file_bytes(dir / "b.svo"), file_bytes(dir / "a.svo"));
        r = run_cli(dir, {"show", dir / "b.svo"});
        EXPECT_EQ(r.out, listing);
    }
}

TEST(CliFiles, EncodeRunsTheWindowsHandlers) {
    struct Case {
        std::vector<std::string> assignments;
        int byte;
        uint8_t code;
        const char* field;
        const char* shown;
    };
    const Case cases[] = {
        {{"pot_sam_times=300"}, 25, 255, "pot_sam_times", "255"},
        {{"dead_band=20"}, 5, 0, "dead_band", "13.0"},
        // BTEditExit: 1234 -> 1230 before encoding (1234 itself would be 95);
        // code 94 decodes to 1225.
        {{"boost=1234"}, 3, 94, "boost", "1225"},
        // Gyro: 1237 -> 1235, code 194, which decodes to 1237.5 -> 1238.
        {{"servo_kind=gyro", "boost=1237"}, 3, 194, "boost", "1238"},
        // Gyro: 4000 is held at the spinner's 1500 (4000 itself would not fit).
        {{"servo_kind=gyro", "boost=4000"}, 3, 236, "boost", "1500"},
        // The switch halves the texts first; assignments follow in order.
        {{"boost=2000", "servo_kind=gyro"}, 3, 156, "boost", "1000"},
        // A switch holds each value inside the new kind's range: the gyro's
        // uncontrolled time ends at 6.5 s, code 130.
        {{"uncontrolled_time=9.8", "servo_kind=gyro"}, 14, 130, "uncontrolled_time", "6.5"},
        // and converts the dead band exactly, there and back.
        {{"dead_band=12.8", "servo_kind=gyro", "servo_kind=servo"}, 5, 1, "dead_band", "12.8"},
        // There and back with no edit in between gives every value back, also
        // those the gyro shows at its nearest step (388.5, 750.5, 777.5,
        // 500.5 us): 777 us is code 971 (0x3CB), 5 x 1501 - 4044 = 3461
        // (0xD85), 5 x 1555 - 4044 = 3731 (0xE93), 1001 us is code 1251
        // (0x4E3).
        {{"uncontrolled_pos=777", "servo_kind=gyro", "servo_kind=servo"},
         12,
         0xCB,
         "uncontrolled_pos",
         "777"},
        {{"neutral=1501", "servo_kind=gyro", "servo_kind=servo"}, 11, 0x85, "neutral", "1501"},
        {{"neutral=1555", "servo_kind=gyro", "servo_kind=servo"}, 11, 0x93, "neutral", "1555"},
        {{"pulse_lower=1001", "servo_kind=gyro", "servo_kind=servo"}, 7, 0xE3, "pulse_lower", "1001"},
        // Saved in the gyro kind, the file holds the gyro's step: 388 us,
        // code 2 x 485 = 970 (0x3CA).
        {{"uncontrolled_pos=777", "servo_kind=gyro"}, 12, 0xCA, "uncontrolled_pos", "388"},
        // An edit in between is converted: 390 us doubled.
        {{"uncontrolled_pos=777", "servo_kind=gyro", "uncontrolled_pos=390", "servo_kind=servo"},
         12,
         0xCF,
         "uncontrolled_pos",
         "780"},
        {{"max_duty=120"}, 1, 0xFA, "max_duty", "98"},
        {{"neutral=700"}, 11, 0xC4, "neutral", "1360"},  // 5 x 1360 - 4044 = 2756 = 0x0AC4
        {{"left_angle=abc"}, 16, 128, "left_angle", "128"},
        {{"stretch=32"}, 4, 0x05, "stretch", "32"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"encode"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        args.insert(args.end(), {"-o", dir / "h.svo"});
        CliRun r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes bytes = file_bytes(dir / "h.svo");
        ASSERT_EQ(bytes.size(), 32u);
        EXPECT_EQ(bytes[size_t(c.byte)], c.code) << c.assignments.back();
        r = run_cli(dir, {"show", dir / "h.svo"});
        EXPECT_EQ(listed(r.out, c.field), c.shown) << c.assignments.back();
    }
}

// A value that does not reach the file as given is named on standard error,
// one line each; a value stored as given is not.
TEST(CliFiles, EncodeSaysWhichValuesItChanged) {
    TempDir dir;
    const CliRun r = run_cli(dir, {"encode", "neutral=700", "max_duty=abc", "dead_band=13", "boost=1234",
                                   "pulse_upper=9999", "left_angle=200", "-o", dir / "c.svo"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "kelvo-cli: neutral=700 is outside 1360-1640; 1360 is stored\n"
              "kelvo-cli: max_duty=abc is not a number; it keeps 82\n"
              "kelvo-cli: boost=1234 is stored as 1225\n"
              "kelvo-cli: pulse_upper=9999 is outside 1360-2500; 2500 is stored\n");

    // What is named as stored is what the file then holds, through the
    // field's step and then the device's.
    struct Case {
        std::vector<std::string> assignments;
        const char* said;
        const char* field;
        const char* shown;
    } cases[] = {
        {{"boost=1237"}, "kelvo-cli: boost=1237 is stored as 1225\n", "boost", "1225"},
        {{"servo_kind=gyro", "boost=1235"}, "kelvo-cli: boost=1235 is stored as 1238\n", "boost", "1238"},
        {{"servo_kind=gyro", "boost=1500"}, "", "boost", "1500"},
        {{"servo_kind=gyro", "dead_band=20"},
         "kelvo-cli: dead_band=20 is outside 0.2-6.5; 6.5 is stored\n",
         "dead_band",
         "6.5"},
        // A text that is no number keeps what the field held: the designed 0.
        {{"prot1_time=abc"}, "kelvo-cli: prot1_time=abc is not a number; it keeps 0\n", "prot1_time", "0"},
        // Spaces around a number are allowed, and the number is what counts.
        {{"boost= 1237"}, "kelvo-cli: boost= 1237 is stored as 1225\n", "boost", "1225"},
        {{"neutral= 1450 "}, "", "neutral", "1450"},
        {{"dead_band=\t5.4 "}, "", "dead_band", "5.4"},
        // The last value given for a field is the one stored and named.
        {{"boost=abc", "boost=1234"}, "kelvo-cli: boost=1234 is stored as 1225\n", "boost", "1225"},
        {{"neutral=700", "neutral=1500"}, "", "neutral", "1500"},
        // A kind switch after a value converts it: the file holds the gyro's
        // nearest step, and the line names it.
        {{"uncontrolled_pos=777", "servo_kind=gyro"},
         "kelvo-cli: uncontrolled_pos=777 is stored as 388\n",
         "uncontrolled_pos",
         "388"},
        {{"uncontrolled_pos=777", "servo_kind=gyro", "servo_kind=servo"}, "", "uncontrolled_pos", "777"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"encode"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        args.insert(args.end(), {"-o", dir / "d.svo"});
        const CliRun e = run_cli(dir, args);
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(e.err, c.said) << c.assignments.back();
        EXPECT_EQ(listed(run_cli(dir, {"show", dir / "d.svo"}).out, c.field), c.shown)
            << c.assignments.back();
    }
}

// What encode stores depends on the assignments alone, and what it says
// about them is what the file then holds: lines that change no value (the
// kind already shown, a value the field shows) change nothing, and --strict
// refuses exactly the assignments the plain run names, as stored the same.
TEST(CliFiles, EncodeSaysWhatTheFileHolds) {
    TempDir dir;
    auto block_with = [](std::initializer_list<std::pair<const FieldDef*, uint32_t>> fields) {
        ConfigBlock b = ReferenceBlock;
        for (const auto& [f, code] : fields) set_field(b, *f, code);
        return block_bytes(b);
    };
    put(dir / "md99.svo", block_with({{&field::max_duty_1, 252}, {&field::max_duty_2, 252}}));
    put(dir / "md100.svo", block_with({{&field::max_duty_1, 255}, {&field::max_duty_2, 255}}));
    // A lower pulse limit of 1600 us (code 2000) above the neutral's 1500.
    put(dir / "pl1600.svo", block_with({{&field::pulse_lower, 2000}}));
    // A gyro block at 388 us, as a gyro Save of 777 us stores it.
    put(dir / "gyro388.svo", block_with({{&field::servo_kind, 1}, {&field::uncontrolled_pos, 970}}));
    struct Case {
        const char* from;
        const char* values;  // a values file's lines, nullptr for none
        std::vector<std::string> assignments;
        const char* said;  // without "kelvo-cli: "
        const char* field;
        const char* shown;  // as show then prints the file
    } cases[] = {
        {"md100.svo", nullptr, {}, "", "max_duty", "98"},
        {"md100.svo", "max_duty=98\n", {}, "", "max_duty", "98"},
        {"md99.svo", "max_duty=99\n", {}, "max_duty=99 is outside 0-98; 98 is stored\n", "max_duty", "98"},
        {"md99.svo",
         nullptr,
         {"max_duty=99"},
         "max_duty=99 is outside 0-98; 98 is stored\n",
         "max_duty",
         "98"},
        {"md99.svo", nullptr, {"max_duty=50"}, "", "max_duty", "50"},
        {"pl1600.svo",
         nullptr,
         {"pulse_lower=abc"},
         "pulse_lower=abc is not a number; 1500 is stored\n",
         "pulse_lower",
         "1500"},
        {"pl1600.svo", nullptr, {"pulse_lower=1400"}, "", "pulse_lower", "1400"},
        // A file saved in the gyro kind holds the gyro's steps: the switch
        // converts what it holds.
        {"gyro388.svo", nullptr, {"servo_kind=servo"}, "", "uncontrolled_pos", "776"},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.from) +
                                  (c.values ? " --values " + std::string(c.values) : "") +
                                  (c.assignments.empty() ? "" : " " + c.assignments.front());
        // The same run, then with lines before it that change no value.
        std::vector<std::string> runs = {c.values ? c.values : ""};
        runs.push_back(
            std::string(c.from == std::string("gyro388.svo") ? "servo_kind=gyro\n" : "servo_kind=servo\n") +
            "stretch=4\nlock=N\n" + runs.front());
        Bytes first;
        for (size_t run = 0; run < runs.size(); ++run) {
            const bool with_values = c.values != nullptr || run > 0;
            put(dir / "v.txt", runs[run]);
            for (bool strict : {false, true}) {
                const std::string out = dir / "o.svo";
                fs::remove(out);
                std::vector<std::string> args = {"encode", "--from", dir / c.from};
                if (strict) args.emplace_back("--strict");
                if (with_values) args.insert(args.end(), {"--values", dir / "v.txt"});
                args.insert(args.end(), c.assignments.begin(), c.assignments.end());
                args.insert(args.end(), {"-o", out});
                const CliRun r = run_cli(dir, args);
                const std::string how = where + (run > 0 ? " (with lines that change nothing)" : "") +
                                        (strict ? " --strict" : "");
                std::string said;
                for (size_t at = 0, end; (end = std::string(c.said).find('\n', at)) != std::string::npos;
                     at = end + 1)
                    said += "kelvo-cli: " + std::string(c.said).substr(at, end + 1 - at);
                if (!strict) {
                    ASSERT_EQ(r.status, 0) << how << r.err;
                    EXPECT_EQ(r.err, said) << how;
                    EXPECT_EQ(listed(run_cli(dir, {"show", out}).out, c.field), c.shown) << how;
                    if (run == 0) first = file_bytes(out);
                    EXPECT_EQ(file_bytes(out), first) << how;
                    continue;
                }
                if (said.empty()) {
                    EXPECT_EQ(r.status, 0) << how << r.err;
                    EXPECT_EQ(r.err, "") << how;
                    EXPECT_EQ(file_bytes(out), first) << how;
                    continue;
                }
                // The lines the plain run says, as --strict words them.
                const std::string line(c.said);
                const std::string given = line.substr(0, line.find(' '));
                EXPECT_EQ(r.status, 2) << how;
                std::string told = "kelvo-cli: " + given;
                told.append(" would be stored as ").append(c.shown);
                told.append("\nkelvo-cli: --strict: nothing written to ").append(out).append("\n");
                EXPECT_EQ(r.err, told) << how;
                EXPECT_FALSE(fs::exists(out)) << how;
            }
        }
    }
}

TEST(CliFiles, BadAssignmentsWriteNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"nosuch=1"},
        {"boost=1500", "stretch=3"},
        {"lock=1"},
        {"prot1en=yes"},
        {"servo_kind=gyro", "servo_kind=ordinary"},
        {"dead_band=5", "dead_band"},
        {"max_duty_1=50"},
    };
    for (const auto& assignments : cases) {
        TempDir dir;
        const Bytes before = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                              21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
        put(dir / "out.svo", before);
        std::vector<std::string> args = {"encode"};
        args.insert(args.end(), assignments.begin(), assignments.end());
        args.insert(args.end(), {"-o", dir / "out.svo"});
        const CliRun r = run_cli(dir, args);
        EXPECT_EQ(r.status, 2) << assignments.back();
        EXPECT_NE(r.err.find(assignments.back().substr(0, assignments.back().find('='))), std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(file_bytes(dir / "out.svo"), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3)
            << "only out.svo and the captured output";
    }
}

TEST(CliFiles, OutputReplacesALongerFileAsAWhole) {
    TempDir dir;
    put(dir / "out.svo", Bytes(40, 0xEE));
    const CliRun r = run_cli(dir, {"encode", "-o", dir / "out.svo"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_bytes(dir / "out.svo"), block_bytes(ReferenceBlock));
}

TEST(CliFiles, OnlyFilesOfExactly32BytesOpen) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "good.svo"}).status, 0);
    // Five bytes of the reference block, a text file, and the block with a
    // tail; the large one is sparse.
    put(dir / "short.svo", Bytes(ReferenceBlock.begin(), ReferenceBlock.begin() + 5));
    put(dir / "text.svo", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    put(dir / "empty.svo", "");
    Bytes longer = block_bytes(ReferenceBlock);
    longer.push_back(0x55);
    put(dir / "long.svo", longer);
    put(dir / "huge.svo", block_bytes(ReferenceBlock));
    fs::resize_file(dir / "huge.svo", 5u << 20);

    struct Case {
        const char* name;
        const char* says;
    };
    const Case files[] = {
        {"short.svo", " holds 5 bytes; a servo file holds exactly 32 bytes"},
        {"text.svo", " holds 6 bytes; a servo file holds exactly 32 bytes"},
        {"empty.svo", " holds 0 bytes; a servo file holds exactly 32 bytes"},
        {"long.svo", " holds 33 bytes; a servo file holds exactly 32 bytes"},
        {"huge.svo", " holds 5242880 bytes; a servo file holds exactly 32 bytes"},
    };
    const std::string good = dir / "good.svo";
    for (const Case& f : files) {
        const std::string bad = dir / f.name;
        // The file is refused before any port is opened.
        const std::vector<std::vector<std::string>> commands = {
            {"show", bad},
            {"encode", "--from", bad, "-o", dir / "out.svo"},
            {"diff", bad, good},
            {"diff", good, bad},
            {"write", "--device", dir / "no-such-tty", bad},
            {"init", "--device", dir / "no-such-tty", bad},
        };
        for (const std::vector<std::string>& args : commands) {
            const CliRun r = run_cli(dir, args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << f.name;
            EXPECT_EQ(r.err, "kelvo-cli: " + bad + f.says + "\n") << args[0];
            EXPECT_EQ(r.out, "") << args[0] << " " << f.name;
            EXPECT_FALSE(fs::exists(dir / "out.svo"));
        }
    }

    const CliRun r = run_cli(dir, {"show", good});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, DefaultListing);
}

TEST(CliFiles, DiffListsFieldsThenBytes) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"encode", "lock=Y", "pot_sam_times=300", "-o", dir / "b.svo"}).status, 0);

    CliRun r = run_cli(dir, {"diff", dir / "a.svo", dir / "a.svo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = run_cli(dir, {"diff", dir / "a.svo", dir / "b.svo"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "lock: N -> Y\n"
              "pot_sam_times: 0 -> 255\n"
              "byte 5: 23 -> 63\n"
              "byte 25: 00 -> FF\n");

    // A byte no field reads still counts as a difference.
    Bytes c = file_bytes(dir / "a.svo");
    c[0] = 0xAB;
    c[30] = 0x0C;
    put(dir / "c.svo", c);
    r = run_cli(dir, {"diff", dir / "a.svo", dir / "c.svo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "byte 0: 00 -> AB\nbyte 30: 00 -> 0C\n");

    r = run_cli(dir, {"diff", dir / "a.svo", dir / "missing.svo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.svo"), std::string::npos) << r.err;
}

TEST(CliFiles, UnreadableAndUnwritableFilesAreErrors) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string in_message;
    };
    // Covers reading and writing, each with a path that does not exist and with a directory in
    // place of a file. The message has to contain the path or its last part, so that the user sees
    // which of several files is meant.
    const Case cases[] = {
        {{"show", dir / "missing.svo"}, "missing.svo"},
        {{"show", dir.path.string()}, dir.path.string()},
        {{"encode", "--from", dir / "missing.svo", "-o", dir / "out.svo"}, "missing.svo"},
        {{"encode", "-o", dir / "no/such/folder.svo"}, "folder.svo"},
        {{"encode", "-o", dir.path.string()}, dir.path.string()},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_NE(r.err.find(c.in_message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.svo"));
    }
}

// Declared here because the next test counts requests too, while the definition stands with the
// transfer tests further down.
int requests_logged(const std::string& log);

// No output, backup or log replaces a file the command reads, whatever name
// it is given, and a read-only servo file is never replaced: each is refused
// with status 2 before anything is sent or written.
TEST(CliFiles, NoPathDestroysAnotherFile) {
    TempDir dir;
    const std::string A = dir / "a.svo", ToA = dir / "to-a.svo", Csv = dir / "x.csv";
    const std::string Values = dir / "values.txt", Locked = dir / "locked.svo";
    const std::string Up = (fs::path(dir.path) / "sub" / ".." / "a.svo").string();
    fs::create_directory(dir / "sub");
    ASSERT_EQ(run_cli(dir, {"encode", "boost=1235", "-o", A}).status, 0);
    put(Values, "neutral=1520\n");
    fs::create_symlink("a.svo", ToA);
    ASSERT_EQ(run_cli(dir, {"encode", "-o", Locked}).status, 0);
    fs::permissions(Locked, fs::perms(0444));
    const Bytes a = file_bytes(A), values = file_bytes(Values), locked = file_bytes(Locked);
    struct Case {
        std::vector<std::string> args;  // --device SIM is added to the transfers
        std::string err;
        bool transfer = false;
    } cases[] = {
        {{"write", "--backup", A, A},
         "cannot use " + A + " as the backup: it is the servo file to write",
         true},
        {{"write", "--backup", ToA, A},
         "cannot use " + ToA + " as the backup: it is the servo file to write",
         true},
        {{"write", "--repeat", "--log", A, A},
         "cannot use " + A + " as the log: it is the servo file to write",
         true},
        {{"write", "--log", Csv, "--backup", Csv, A},
         "cannot use " + Csv + " as the log: it is the backup",
         true},
        {{"encode", "--values", Values, "-o", Values},
         "cannot use " + Values + " as the output: it is the values file"},
        {{"encode", "--from", A, "-o", Up}, "cannot use " + Up + " as the output: it is the --from file"},
        {{"encode", "-o", Locked}, Locked + " is read-only"},
        {{"read", "-o", Locked}, Locked + " is read-only", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        SimProcess sim;
        sim.stderr_path = dir / "sim.log";
        ASSERT_TRUE(sim.start({"--log"})) << sim.error;
        std::vector<std::string> args = c.args;
        if (c.transfer) args.insert(args.begin() + 1, {"--device", sim.slave_path});
        const CliRun r = run_cli(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "kelvo-cli: " + c.err + "\n");
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(requests_logged(sim.stderr_path), 0) << "nothing was sent";
        EXPECT_EQ(file_bytes(A), a);
        EXPECT_EQ(file_bytes(Values), values);
        EXPECT_EQ(file_bytes(Locked), locked);
        EXPECT_FALSE(fs::exists(Csv));
    }
}

TEST(CliArguments, UsageErrorsExitWithTwo) {
    TempDir dir;
    // Missing or surplus files, unknown commands and options, and option values of the wrong form:
    // a port without "COM", port number 0, an unknown board, a node above one byte (1FF) and one
    // that is not hexadecimal (G1). Giving both --port and --device is refused as well.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"show"},
        {"show", "a.svo", "b.svo"},
        {"encode", "boost=1000"},
        {"encode", "-o"},
        {"diff", "a.svo"},
        {"read", "-o", "x.svo"},
        {"read", "--port", "COM1", "--device", "/dev/null", "-o", "x.svo"},
        {"read", "--port", "3", "-o", "x.svo"},
        {"read", "--port", "COM0", "-o", "x.svo"},
        {"read", "--device", "", "-o", "x.svo"},
        {"read", "--port", "COM1", "--board", "usb", "-o", "x.svo"},
        {"read", "--port", "COM1", "--node", "1FF", "-o", "x.svo"},
        {"read", "--port", "COM1", "--node", "G1", "-o", "x.svo"},
        {"read", "--port", "COM1"},
        {"write", "--port", "COM1"},
        {"init", "--device", "/dev/null", "a.svo", "b.svo"},
        {"show", "--nope", "a.svo"},
    };
    for (const auto& args : cases) {
        const CliRun r = run_cli(dir, args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined << "\n" << r.err;
        // A usage error must be explained, but its wording is left open here.
        EXPECT_FALSE(r.err.empty()) << joined;
        EXPECT_FALSE(fs::exists(dir / "x.svo"));
    }
}

TEST(CliArguments, HelpAndVersion) {
    TempDir dir;
    CliRun r = run_cli(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    // KELVO_VERSION has to be a string literal, as the compiler joins it with its neighbours.
    EXPECT_EQ(r.out, "kelvo-cli " KELVO_VERSION "\n");

    r = run_cli(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"show", "encode", "diff", "read", "write", "init", "'.'"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;

    // The field list names every field, in the order show prints them, on
    // lines of at most 76 columns.
    const std::string heading = "Fields (as show prints them, in this order):\n";
    // Position of the heading; the list starts after its newline and ends at the first blank line.
    const size_t at = r.out.find(heading);
    ASSERT_NE(at, std::string::npos) << r.out;
    std::istringstream lines(r.out.substr(at + heading.size()));
    // Within this test listed is the vector and hides the cli_run.h helper of the same name.
    std::vector<std::string> listed, expected;
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        EXPECT_LE(line.size(), 76u) << line;
        // Each line of the list is indented by two spaces, which sets it off from the headings.
        EXPECT_EQ(line.compare(0, 2, "  "), 0) << line;
        std::istringstream words(line);
        for (std::string w; words >> w;) listed.push_back(w);
    }
    // The expected names come from the editor's own table, so a field added there but not to the
    // help text makes the test fail, and so does another order.
    for (const FieldControl& f : field_controls()) expected.push_back(f.field);
    EXPECT_EQ(listed, expected);

    for (const char* sub : {"show", "encode", "diff", "read", "write", "init"}) {
        r = run_cli(dir, {sub, "--help"});
        EXPECT_EQ(r.status, 0) << sub;
        EXPECT_NE(r.out.find(std::string("kelvo-cli ") + sub), std::string::npos) << r.out;
    }
}

// ---- transfers against the simulated adapter ---------------------------------

Bytes with_byte(Bytes b, int index, uint8_t value) {
    // b is a copy, so the caller's block stays as it was. The index is not checked and must lie
    // within the block.
    b[size_t(index)] = value;
    return b;
}

TEST(CliTransfers, ReadSavesTheBlockAsReadAndPrintsItsFields) {
    TempDir dir;
    // A gyro block with a non-zero byte 0, which a read never fetches.
    ASSERT_EQ(
        run_cli(dir, {"encode", "servo_kind=gyro", "boost=750", "lock=Y", "-o", dir / "servo.svo"}).status,
        0);
    const Bytes servo = with_byte(file_bytes(dir / "servo.svo"), 0, 0x5A);
    put(dir / "servo.svo", servo);
    const CliRun shown = run_cli(dir, {"show", dir / "servo.svo"});

    for (const char* board : {"pwm", "rs485", "can"}) {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--block", dir / "servo.svo"})) << sim.error;
        const CliRun r = run_cli(dir, {"read", "--device", sim.slave_path, "--board", board, "--node", "1a",
                                       "-o", dir / "read.svo"});
        ASSERT_EQ(r.status, 0) << board << ": " << r.err;
        EXPECT_EQ(file_bytes(dir / "read.svo"), with_byte(servo, 0, 0x00)) << board;
        EXPECT_EQ(r.out, shown.out) << board;
        EXPECT_EQ(listed(r.out, "servo_kind"), "gyro");
    }
}

TEST(CliTransfers, WriteAndInitReachTheServo) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "boost=1500", "neutral=760", "stretch=8", "-o",
                            dir / "new.svo"})
                  .status,
              0);
    // The file leaves the binding to the transfer: a write or an init puts the adapter's own id,
    // 3C in this test, into byte 29.
    const Bytes wanted = with_byte(file_bytes(dir / "new.svo"), 29, 0x3C);  // bound to this adapter

    struct Case {
        const char* command;
        const char* board;
    };
    // The initialisation message does not fit the CAN envelope.
    for (const Case c :
         {Case{"write", "can"}, Case{"write", "pwm"}, Case{"init", "rs485"}, Case{"init", "pwm"}}) {
        const char* command = c.command;
        SimProcess sim;
        // --save makes the simulator keep its block in servo.svo, so the result can be checked
        // without going through kelvo-cli.
        ASSERT_TRUE(sim.start({"--adapter-id", "3C", "--block", dir / "servo.svo", "--save"})) << sim.error;
        CliRun r = run_cli(
            dir, {command, "--device", sim.slave_path, "--board", c.board, "--node", "07", dir / "new.svo"});
        ASSERT_EQ(r.status, 0) << command << ": " << r.err;
        EXPECT_EQ(r.out, "");

        // Read back over the default board, whichever board the write used, since the servo's
        // content does not depend on it.
        r = run_cli(dir, {"read", "--device", sim.slave_path, "-o", dir / "back.svo"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(file_bytes(dir / "back.svo"), wanted) << command;
        EXPECT_EQ(listed(r.out, "boost"), "1500");
        // Stopped first, then the saved file is read: the block is checked once through the
        // protocol and once as the simulator stored it.
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(file_bytes(dir / "servo.svo"), wanted) << command;
        // Otherwise the next case would start with a servo that already holds the wanted block and
        // would pass without writing anything.
        fs::remove(dir / "servo.svo");
    }
}

// A board whose frames cannot carry the initialisation message gets no
// Initialize: refused before the port is opened, with the reason the window
// gives for its greyed-out button, and nothing reaches the adapter.
TEST(CliTransfers, InitializeOnTheCanBoardIsRefusedBeforeAnythingIsSent) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "new.svo"}).status, 0);
    SimProcess sim;
    sim.stderr_path = (dir / "sim.log").string();
    ASSERT_TRUE(sim.start({"--log"})) << sim.error;
    const CliRun r = run_cli(dir, {"init", "--board", "CAN", dir / "new.svo", "--device", sim.slave_path});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(
        r.err,
        "kelvo-cli: Initialize is not available on the CAN board: the initialisation message does not fit "
        "the CAN envelope.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sim.stop(), 0);
    const std::string seen = file_text(dir / "sim.log");
    EXPECT_EQ(seen.find("RX"), std::string::npos) << seen;

    // A path that takes the message still initialises.
    for (const char* board : {"pwm", "rs485"}) {
        SimProcess other;
        ASSERT_TRUE(other.start({})) << other.error;
        EXPECT_EQ(
            run_cli(dir, {"init", "--board", board, dir / "new.svo", "--device", other.slave_path}).status, 0)
            << board;
    }
}

TEST(CliTransfers, FailuresGiveTheReasonAndStatusOne) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "new.svo"}).status, 0);
    struct Case {
        std::vector<std::string> sim_args;
        std::vector<std::string> cli_args;  // the device is added at the end
        const char* reason_part;
    };
    // Different stages of a transfer: no reply at all, a servo bound to another adapter for both
    // directions, a refused initialisation and a read-back that does not match. The prefix names
    // the operation, so it has to change with the command.
    const Case cases[] = {
        {{"--fault", "silent"}, {"read", "-o", dir / "read.svo"}, "Read config failed: "},
        {{"--bound", "3C"}, {"read", "-o", dir / "read.svo"}, "bound"},
        {{"--bound", "3C"}, {"write", dir / "new.svo"}, "Write config failed: "},
        {{"--fault", "refuse-init"}, {"init", dir / "new.svo"}, "Initialize failed: "},
        {{"--fault", "readback:3"}, {"write", dir / "new.svo"}, "Write config failed: "},
    };
    for (const Case& c : cases) {
        SimProcess sim;
        ASSERT_TRUE(sim.start(c.sim_args)) << sim.error;
        std::vector<std::string> args = c.cli_args;
        args.insert(args.end(), {"--device", sim.slave_path});
        const CliRun r = run_cli(dir, args);
        EXPECT_EQ(r.status, 1) << c.reason_part << "\n" << r.err;
        EXPECT_NE(r.err.find(c.reason_part), std::string::npos) << r.err;
        // A single line even though several attempts may have been made.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // There must be text after the prefix. For "Read config failed: " that means more than 11
        // + 20 + 1 = 32 characters, the last of them the newline.
        EXPECT_GT(r.err.size(), std::string("kelvo-cli: ").size() + std::string(c.reason_part).size() + 1)
            << "the transfer's reason follows: " << r.err;
        EXPECT_EQ(r.out, "");
        // A read that failed must not leave a file that could be taken for the servo's block.
        EXPECT_FALSE(fs::exists(dir / "read.svo"));
    }
}

TEST(CliTransfers, AWriteThatStopsPartWaySaysHowMuchOfTheBlockWasWritten) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "boost=1500", "neutral=760", "-o", dir / "new.svo"})
                  .status,
              0);
    // The adapter never answers the write of byte 14.
    SimProcess sim;
    // The fault is limited to command 21, the write, and to byte 14, so the identity request, the
    // reading of the old block and the writes before byte 14 go through as usual.
    ASSERT_TRUE(sim.start({"--block", dir / "servo.svo", "--save", "--fault", "silent", "--fault-on", "21",
                           "--fault-byte", "14"}))
        << sim.error;
    const CliRun r = run_cli(dir, {"write", "--device", sim.slave_path, dir / "new.svo"});
    EXPECT_EQ(r.status, 1);
    // The total is 31 because byte 0 is not transferred. Byte 14 is reported as uncertain: a
    // missing reply does not tell whether the servo took the byte before the answer was lost.
    EXPECT_EQ(
        r.err,
        "kelvo-cli: Write config failed: writing the block failed: no reply to the write of byte 14 (3 "
        "attempts); bytes 1–13 of 31 were written and byte 14 may have been too; the servo holds a mix of "
        "old and new settings\n");
    EXPECT_EQ(r.out, "");

    // And so it is: bytes 1-13 are the new ones, the rest as they were.
    EXPECT_EQ(sim.stop(), 0);
    const Bytes servo = file_bytes(dir / "servo.svo");
    ASSERT_EQ(servo.size(), 32u);
    // The simulated servo started from the reference block, as servo.svo did not exist when it was
    // launched.
    const Bytes old = block_bytes(ReferenceBlock);
    // The end of the range is exclusive, so begin + 1 to begin + 14 covers bytes 1 to 13. Unequal
    // is enough, since some of the new settings may match the defaults.
    EXPECT_NE(Bytes(servo.begin() + 1, servo.begin() + 14), Bytes(old.begin() + 1, old.begin() + 14));
    // Byte 14 is included here: this simulator stayed silent without storing it.
    EXPECT_EQ(Bytes(servo.begin() + 14, servo.end()), Bytes(old.begin() + 14, old.end()));
}

// The requests the simulator's --log shows so far.
int requests_logged(const std::string& log) {
    const std::string text = file_text(log);
    int n = 0;
    // Each frame received is one "] RX " entry, and a repeated request counts again. The search
    // goes on one character after the last hit, so none is counted twice.
    for (size_t at = text.find("] RX "); at != std::string::npos; at = text.find("] RX ", at + 1)) ++n;
    return n;
}

// Waits up to 10 s for the simulator's --log to hold text; false if it never does.
bool wait_for_log(const std::string& log, const std::string& text) {
    // A steady clock, so that a change of the system time neither cuts the wait short nor prolongs
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The file is read afresh on each pass, because the simulator is still appending to it.
    while (file_text(log).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Ctrl+C stops a transfer at the next pause between commands: the exchange
// under way ends and nothing goes out after it. A Write that has begun
// writing runs to its end instead and says so, and its own status stands.
// In the commands that write a servo, SIGTERM and SIGHUP (a closed terminal)
// do the same, each with its own status; one that the program was started
// with ignored (nohup) stays ignored.
TEST(CliTransfers, CtrlCStopsATransferAtTheNextPauseUnlessTheWriteHasBegun) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "boost=1235", "-o", dir / "old.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "-o", dir / "new.svo"}).status, 0);
    const Bytes old = file_bytes(dir / "old.svo");
    const Bytes wanted = with_byte(file_bytes(dir / "new.svo"), 29, 0x05);
    put(dir / "restore.svo", wanted);  // what a restore puts back
    struct Case {
        const char* what;
        std::vector<std::string> faults;  // slow the exchanges down, so there is time to press Ctrl+C
        std::vector<std::string> command;
        const char* wait_for;  // in the simulator's log, before the signal
        int status;
        std::string err;
        bool written;
        int signal = SIGINT;
        std::vector<std::string> launcher = {};
    } cases[] = {
        {"a Read",
         {"--fault", "late:90"},
         {"read", "-o", dir / "read.svo"},
         "read byte 4",
         130,
         "kelvo-cli: Read config failed: Cancelled\n",
         false},
        {"a Write reading the servo",
         {"--fault", "late:90", "--fault-on", "20"},
         {"write", dir / "new.svo"},
         "read byte 4",
         130,
         "kelvo-cli: Write config failed: Cancelled\n",
         false},
        {"a Write writing the servo",
         {"--fault", "late:60", "--fault-on", "21"},
         {"write", dir / "new.svo"},
         "write byte 2",
         0,
         "kelvo-cli: the write has begun and runs to its end, so that the servo is not left half written\n",
         true},
        {"SIGTERM to a Write reading the servo",
         {"--fault", "late:90", "--fault-on", "20"},
         {"write", dir / "new.svo"},
         "read byte 4",
         143,
         "kelvo-cli: Write config failed: Cancelled\n",
         false,
         SIGTERM},
        {"SIGTERM to a Write writing the servo",
         {"--fault", "late:60", "--fault-on", "21"},
         {"write", dir / "new.svo"},
         "write byte 2",
         0,
         "kelvo-cli: the write has begun and runs to its end, so that the servo is not left half written\n",
         true,
         SIGTERM},
        {"SIGHUP to a Write writing the servo",
         {"--fault", "late:60", "--fault-on", "21"},
         {"write", dir / "new.svo"},
         "write byte 5",
         0,
         "kelvo-cli: the write has begun and runs to its end, so that the servo is not left half written\n",
         true,
         SIGHUP},
        {"SIGHUP to an Initialize",
         {"--fault", "late:90", "--fault-on", "32"},
         {"init", dir / "new.svo"},
         "adapter id",
         129,
         "kelvo-cli: Initialize failed: Cancelled\n",
         false,
         SIGHUP},
        {"SIGHUP under nohup to a Write reading the servo",
         {"--fault", "late:30", "--fault-on", "20"},
         {"write", dir / "new.svo"},
         "read byte 4",
         0,
         "",
         true,
         SIGHUP,
         {"/usr/bin/nohup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir / "servo.svo", old);
        SimProcess sim;
        sim.stderr_path = dir / "sim.log";
        std::vector<std::string> sim_args = {"--block", dir / "servo.svo", "--save", "--log"};
        sim_args.insert(sim_args.end(), c.faults.begin(), c.faults.end());
        ASSERT_TRUE(sim.start(sim_args)) << sim.error;
        std::vector<std::string> args = c.command;
        args.insert(args.end(), {"--device", sim.slave_path});
        const pid_t cli = start_cli(dir, args, "/dev/null", c.launcher);
        ASSERT_GT(cli, 0);
        ASSERT_TRUE(wait_for_log(sim.stderr_path, c.wait_for)) << file_text(sim.stderr_path);
        const int before = requests_logged(sim.stderr_path);
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(cli, c.signal), 0);
        const CliRun r = finish_cli(dir, cli);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        const int after = requests_logged(sim.stderr_path);
        if (c.written) {
            // Probe, identity, the block up, identity, the block down; the
            // writes and the read-backs.
            EXPECT_EQ(after, 1 + 1 + 31 + 1 + 31 + 31 + 31) << "the whole Write";
        } else {
            EXPECT_LE(after, before + 1) << "at most the request already on its way";
            EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(1000));
            EXPECT_EQ(file_text(sim.stderr_path).find("write byte"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(dir / "read.svo"));
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(file_bytes(dir / "servo.svo"), c.written ? wanted : old);
    }
}

// A file's name reaches the terminal with its control characters (and any
// byte that is no UTF-8) as \xHH: a name holding an escape sequence cannot
// clear the screen or forge a line, on standard error or output.
TEST(CliTransfers, AFileNameNeverReachesTheTerminalRaw) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    const struct {
        std::string name, shown;
    } names[] = {
        {"clear\x1B[2J.svo", "clear\\x1B[2J.svo"},
        {"two\nkelvo-cli: forged.svo", "two\\x0Akelvo-cli: forged.svo"},
        {"csi\xC2\x9B"
         "2J.svo",
         "csi\\xC2\\x9B2J.svo"},
        {"latin1-\xE9.svo", "latin1-\\xE9.svo"},
    };
    SimProcess sim;
    ASSERT_TRUE(sim.start({})) << sim.error;
    const auto raw = [](const std::string& text) {
        for (const char c : text)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == '\x7F' || c == '\xC2' ||
                c == '\xE9')
                return true;
        return false;
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.shown);
        const std::string missing = (dir / "no" / n.name).string();
        const std::string missing_shown = (dir / "no").string() + "/" + n.shown;
        CliRun r = run_cli(dir, {"show", missing});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "kelvo-cli: cannot open " + missing_shown + ": No such file or directory\n");
        r = run_cli(dir, {"encode", "-o", missing});
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(raw(r.err)) << r.err;
        EXPECT_NE(r.err.find(missing_shown), std::string::npos) << r.err;

        const std::string backup = (dir / n.name).string();
        r = run_cli(dir, {"write", "--device", sim.slave_path, "--backup", backup, dir / "a.svo"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "backup of the servo's block: " + (dir.path.string() + "/" + n.shown) + "\n");
        EXPECT_EQ(file_bytes(backup).size(), 32u) << "the file itself has the name as given";
    }
}

// A backup asked for is kept before anything is written, or the Write does
// not start: status 2, and the servo keeps its block.
TEST(CliTransfers, WriteKeepsTheServosBlockWhereBackupSays) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "boost=1235", "lock=Y", "-o", dir / "old.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "-o", dir / "new.svo"}).status, 0);
    const Bytes old = file_bytes(dir / "old.svo");
    const Bytes wanted = with_byte(file_bytes(dir / "new.svo"), 29, 0x05);
    // A longer file in the backup's place keeps nothing of its tail.
    put(dir / "backup.svo", Bytes(40, 0xEE));
    struct Case {
        fs::path backup;
        bool saved;
        const char* why;  // when not saved
    } cases[] = {{dir / "backup.svo", true, ""},
                 {dir / "no" / "folder" / "backup.svo", false, "No such file or directory"},
                 {"/dev/full", false, "Invalid argument"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backup);
        put(dir / "servo.svo", old);
        SimProcess sim;
        sim.stderr_path = dir / "sim.log";
        ASSERT_TRUE(sim.start({"--block", dir / "servo.svo", "--save", "--log"})) << sim.error;
        const CliRun r = run_cli(
            dir, {"write", "--device", sim.slave_path, "--backup", c.backup.string(), dir / "new.svo"});
        if (c.saved) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "backup of the servo's block: " + c.backup.string() + "\n");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(file_bytes(c.backup), old);
        } else {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "kelvo-cli: Write config failed: the servo's block could not be backed up: cannot "
                      "write " +
                          c.backup.string() + ": " + c.why + "; nothing was written\n");
        }
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(file_text(sim.stderr_path).find("write byte") == std::string::npos, !c.saved)
            << "no write command without the backup";
        EXPECT_EQ(file_bytes(dir / "servo.svo"), c.saved ? wanted : old);
    }
}

// restore puts a backup back byte for byte, bits the editor does not show
// included, where write (through the editor) would not, and binds the servo
// to this adapter; it refuses what Write refuses, and says 0 only when the
// servo holds the backup.
TEST(CliTransfers, RestorePutsTheBackupBackByteForByte) {
    TempDir dir;
    // An old block with bits no field shows: reserved bits, a max_duty_1
    // other than max_duty_2, values off their step.
    Bytes backup(32);
    for (size_t i = 0; i < backup.size(); ++i) backup[i] = uint8_t(0x9B * (i + 3) + 0x11);
    backup[29] = 0x05;  // bound to this adapter
    put(dir / "backup.svo", backup);
    // The same kept through another adapter: restored, it binds the servo to
    // this one all the same, and says so.
    Bytes foreign = backup;
    foreign[29] = 0x07;
    put(dir / "backup-07.svo", foreign);
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "-o", dir / "servo-now.svo"}).status, 0);
    const Bytes now = file_bytes(dir / "servo-now.svo");
    const auto tail = [](const Bytes& b) { return Bytes(b.begin() + 1, b.end()); };

    struct Case {
        const char* what;
        std::vector<std::string> sim;
        std::vector<std::string> command;  // --device SIM added
        int status;
        bool restored;
        std::string err_starts;
        std::string input = "/dev/null";  // standard input
        std::string out = "";
    } cases[] = {
        {"a restore", {}, {"restore", dir / "backup.svo"}, 0, true, ""},
        {"a backup made through another adapter",
         {},
         {"restore", dir / "backup-07.svo"},
         0,
         true,
         "",
         "/dev/null",
         "the backup was made through adapter 07; the servo is now bound to this adapter, 05\n"},
        {"a restore from standard input", {}, {"restore", "-"}, 0, true, "", dir / "backup.svo"},
        {"a servo bound to another adapter",
         {"--bound", "07"},
         {"restore", dir / "backup.svo"},
         1,
         false,
         "kelvo-cli: Restore failed: servo is bound to adapter 07, this adapter is 05"},
        {"a read-back that differs",
         {"--fault", "readback:9"},
         {"restore", dir / "backup.svo"},
         1,
         false,
         "kelvo-cli: Restore failed: writing the block failed: read-back of byte 9 gave "},
        {"no servo file",
         {},
         {"restore", dir / "servo-now.svo.missing"},
         2,
         false,
         "kelvo-cli: cannot open "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir / "servo.svo", now);
        SimProcess sim;
        sim.stderr_path = dir / "sim.log";
        std::vector<std::string> sim_args = {"--block", dir / "servo.svo", "--save", "--log"};
        sim_args.insert(sim_args.end(), c.sim.begin(), c.sim.end());
        ASSERT_TRUE(sim.start(sim_args)) << sim.error;
        std::vector<std::string> args = c.command;
        args.insert(args.begin() + 1, {"--device", sim.slave_path});
        const CliRun r = finish_cli(dir, start_cli(dir, args, c.input));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.rfind(c.err_starts, 0), 0u) << r.err;
        EXPECT_EQ(sim.stop(), 0);
        const Bytes servo = file_bytes(dir / "servo.svo");
        if (c.restored) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(tail(servo), tail(backup)) << "bytes 1-31 as kept, bound to this adapter";
        } else if (c.status == 2) {
            EXPECT_EQ(requests_logged(sim.stderr_path), 0) << "nothing sent";
            EXPECT_EQ(servo, now);
        }
    }
    // write of the same file goes through the editor, which cannot give
    // those bits back.
    put(dir / "servo.svo", now);
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--block", dir / "servo.svo", "--save"})) << sim.error;
    ASSERT_EQ(run_cli(dir, {"write", "--device", sim.slave_path, dir / "backup.svo"}).status, 0);
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(tail(file_bytes(dir / "servo.svo")), tail(backup));
}

TEST(CliTransfers, PortsThatCannotBeOpenedExitWithTwo) {
    TempDir dir;
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "new.svo"}).status, 0);

    // 2 is used when the port cannot be opened, so a script can tell it from a transfer that began
    // and failed with 1.
    CliRun r = run_cli(dir, {"write", "--device", dir / "no-such-tty", dir / "new.svo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot open " + (dir / "no-such-tty").string() + ": no such device"),
              std::string::npos)
        << r.err;

    // An ordinary file can be opened but is no terminal, so it gets a message of its own.
    r = run_cli(dir, {"read", "--device", dir / "new.svo", "-o", dir / "read.svo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a serial device"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "read.svo"));

    // Held by another program.
    SimProcess sim;
    ASSERT_TRUE(sim.start({})) << sim.error;
    PosixSerial holder;
    // Opened through the project's own serial class and held across the next two runs, in the way
    // a second program would hold the port.
    ASSERT_TRUE(holder.open(sim.slave_path).ok());
    r = run_cli(dir, {"init", "--device", sim.slave_path, dir / "new.svo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("busy"), std::string::npos) << r.err;

    // A file that cannot be read is found before the port is touched.
    r = run_cli(dir, {"write", "--device", sim.slave_path, dir / "missing.svo"});
    // The port is still held here. A message about missing.svo and not about a busy port shows
    // which check comes first.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.svo"), std::string::npos) << r.err;

    // An output that cannot be written is found before the servo is read.
    holder.close();
    // The port is free again, so the output path is the only thing that can fail.
    r = run_cli(dir, {"read", "--device", sim.slave_path, "-o", dir / "no/folder/read.svo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("read.svo"), std::string::npos) << r.err;
}

TEST(CliTransfers, PortNumberGoesThroughThePortsFolder) {
    TempDir dir;
    // --port COMn is looked up as a link of that name in the folder ports next to the built
    // kelvo-cli.
    const fs::path ports = fs::path(KELVO_BIN_DIR) / "ports";
    std::error_code ec;
    // True only when this call created the folder. If it was there already the result is false
    // without an error, and the folder is then left alone at the end.
    const bool made_ports = fs::create_directory(ports, ec);
    ASSERT_TRUE(fs::is_directory(ports)) << ec.message();
    // A number of its own, so that parallel runs do not meet.
    const int n = 100 + static_cast<int>(::getpid() % 800);
    // n lies between 100 and 899: process id 4321 gives 100 + 321 and so COM421. The same name
    // serves as the link's file name and as the --port argument.
    const std::string com = "COM" + std::to_string(n);
    {
        SimProcess sim;
        // The simulator puts its pseudo-terminal under this name, which stands in for a configured
        // port.
        ASSERT_TRUE(sim.start({"--link", (ports / com).string()})) << sim.error;
        const CliRun r = run_cli(dir, {"read", "--port", com, "-o", dir / "read.svo"});
        EXPECT_EQ(r.status, 0) << r.err;
        // A simulator started without a block holds the reference block, so the file and the
        // listing are known in advance.
        EXPECT_EQ(file_bytes(dir / "read.svo"), block_bytes(ReferenceBlock));
        EXPECT_EQ(r.out, DefaultListing);
    }
    // fs::remove deletes a directory only if it is empty; with ec given, a link of another run
    // still in it makes the call fail quietly instead of throwing.
    if (made_ports) fs::remove(ports, ec);  // only when empty again
}

}  // namespace
}  // namespace kelvo
