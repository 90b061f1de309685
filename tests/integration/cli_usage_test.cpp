// What kelvo-cli says about arguments it cannot use: one line, in its own
// words, saying what was wrong and where to look, and exit status 2 with
// nothing done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/cli_run.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The cases share one temporary directory, and out is looked for after every run, so a file that
// one case wrongly creates also fails the cases after it. The test creates no a.svo or b.svo, so
// each refusal has to come from the arguments alone.
TEST(CliUsage, TheParsersErrorsSayWhatWasWrongAndWhereToLook) {
    TempDir dir;
    const std::string out = dir / "x.svo";
    struct Case {
        std::vector<std::string> args;
        // The newline is left out here too; the loop adds both ends before it compares.
        std::string says;  // after "kelvo-cli: "
    };
    // The hint names the general help while no command has been recognised, and the command's own
    // help from then on. Several bad values sit close to a limit: COM0 and a count of 0 are one
    // below the lowest allowed, 1FF has a digit too many for a byte, and 1.5 lies between 1 and
    // 86400 but is not whole.
    const std::vector<Case> cases = {
        {{}, "no command given; see kelvo-cli --help"},
        {{"bogus"}, "unknown command 'bogus'; see kelvo-cli --help"},
        {{"wirte", "a.svo"}, "unknown command 'wirte' (did you mean write?); see kelvo-cli --help"},
        {{"Show"}, "unknown command 'Show' (did you mean show?); see kelvo-cli --help"},
        {{"--bogus"}, "unknown option '--bogus'; see kelvo-cli --help"},
        {{"show"}, "show: FILE.svo is missing; see kelvo-cli show --help"},
        {{"diff"}, "diff: A.svo and B.svo are missing; see kelvo-cli diff --help"},
        {{"show", "a.svo", "b.svo"}, "show: one argument too many: 'b.svo'; see kelvo-cli show --help"},
        {{"show", "--nope", "a.svo"}, "show: unknown option '--nope'; see kelvo-cli show --help"},
        {{"encode", "boost=1000"}, "encode: --output OUT.svo is missing; see kelvo-cli encode --help"},
        {{"encode", "-o"}, "encode: --output needs OUT.svo; see kelvo-cli encode --help"},
        {{"read", "-o", out}, "read: give --port COMn or --device PATH; see kelvo-cli read --help"},
        {{"read", "--port", "COM1", "--device", "/dev/null", "-o", out},
         "read: give --port or --device, not both; see kelvo-cli read --help"},
        {{"read", "--port", "COM0", "-o", out},
         "read: --port takes COMn with n from 1 up, not 'COM0'; see kelvo-cli read --help"},
        {{"read", "--port"}, "read: --port needs COMn; see kelvo-cli read --help"},
        {{"compare", "--port", "COM1", "--board", "usb", "a.svo"},
         "compare: --board takes pwm, rs485 or can, not 'usb'; see kelvo-cli compare --help"},
        {{"read", "--port", "COM1", "--node", "1FF", "-o", out},
         "read: --node takes a hex byte (00 to FF), not '1FF'; see kelvo-cli read --help"},
        {{"write", "--port", "COM1", "--yes", "a.svo"},
         "write: --yes works only with --repeat; see kelvo-cli write --help"},
        {{"write", "--port", "COM1", "--repeat", "--backup", "b.svo", "a.svo"},
         "write: --backup and --repeat cannot be given together; see kelvo-cli write --help"},
        {{"write", "--port", "COM1", "--repeat", "--wait", "1.5", "a.svo"},
         "write: --wait takes a whole number from 1 to 86400, not '1.5'; see kelvo-cli write --help"},
        {{"write", "--port", "COM1", "--repeat", "--count", "0", "a.svo"},
         "write: --count takes a whole number from 1 to 1000000, not '0'; see kelvo-cli write --help"},
        {{"completion", "fish"},
         "completion: SHELL takes bash or zsh, not 'fish'; see kelvo-cli completion --help"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, 2) << joined;
        // Compared as a whole, so a second line, an added usage text or a missing newline fails as
        // well.
        EXPECT_EQ(r.err, "kelvo-cli: " + c.says + "\n") << joined;
        EXPECT_EQ(r.out, "") << joined;
        EXPECT_FALSE(fs::exists(out)) << joined;
    }
}

// Values are taken in any case where the help lists words; the word
// itself is what counts.
TEST(CliUsage, BoardAndShellNamesInAnyCase) {
    TempDir dir;
    const CliRun zsh = run_cli(dir, {"completion", "ZSH"});
    EXPECT_EQ(zsh.status, 0) << zsh.err;
    // The text is 18 characters long and only this start is compared, so the rest of the script
    // may change without touching the test.
    EXPECT_EQ(zsh.out.compare(0, 18, "#compdef kelvo-cli"), 0);
    // A board named in capitals reaches the check of the board: Initialize
    // is refused on CAN before anything is opened.
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    // The device path does not exist and a.svo was just written by encode, so what could go wrong
    // besides the board is opening the port. That would give a message of its own, which the last
    // check rules out.
    const CliRun can = run_cli(dir, {"init", "--device", "/nonexistent", "--board", "CAN", dir / "a.svo"});
    EXPECT_EQ(can.status, 2);
    // The search minds case, so the word "cannot" does not count as CAN.
    EXPECT_NE(can.err.find("CAN"), std::string::npos) << can.err;
    EXPECT_EQ(can.err.find("cannot open"), std::string::npos) << "refused before the port: " << can.err;
}

}  // namespace
}  // namespace kelvo
