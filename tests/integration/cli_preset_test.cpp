// kelvo-cli's presets: saved, listed, shown, found and removed in a presets
// folder of the test's own beside the build's shipped ones, and written,
// initialised, compared and encoded from by name against the simulated
// adapter.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/cli_run.h"
#include "tests/integration/sim_process.h"
#include "tests/support/scoped_env.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using namespace test;  // the kelvo-cli helpers of cli_run.h
using Json = nlohmann::json;

// The presets the build ships, by name, as the build's data folder holds
// them (found from the programs, as kelvo-cli finds them).
std::vector<std::string> shipped_names() {
    // A missing presets folder throws here and fails the calling test. Files with another
    // extension are passed over, and the names are sorted because a directory is walked in no
    // fixed order.
    std::vector<std::string> names;
    for (const auto& entry :
         fs::directory_iterator(fs::path(KELVO_BIN_DIR).parent_path() / "share" / "kelvo" / "presets"))
        if (entry.path().extension() == ".svo") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The exact text preset list should print: the user's names first, then the shipped ones, each of
// those followed by a tab and "(shipped)". The user's names are not sorted here, so a caller must
// pass them in the order the list should have.
std::string listing(const std::vector<std::string>& user) {
    std::string out;
    for (const std::string& name : user) out += name + "\n";
    for (const std::string& name : shipped_names()) out += name + "\t(shipped)\n";
    return out;
}

// Each test has a data folder of its own for the user's presets.
class CliPresets : public ::testing::Test {
protected:
    // Declared first because the two members below are built from its path, and members are
    // initialised in the order of declaration. The variable set here reaches kelvo-cli through the
    // environment the child process inherits.
    TempDir dir;
    const testing::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").c_str()};
    const fs::path folder = dir / "data" / "kelvo" / "presets";
};

TEST_F(CliPresets, SavedListedShownFoundAndRemoved) {
    // The test has to stop if there are none: further down it takes the first of these names,
    // which an empty list does not have.
    ASSERT_FALSE(shipped_names().empty()) << "the build ships presets";
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "-o", dir / "bench.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"encode", "servo_kind=gyro", "-o", dir / "gyro.svo"}).status, 0);

    CliRun r = run_cli(dir, {"preset", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, listing({})) << "no folder of the user's yet";

    // The name's .svo is no part of it; the user's come first, by name.
    for (const char* name : {"zeta", "Bench.svo"}) {
        // Saved as zeta and then Bench, so the listing expected below shows an order by name and
        // not by time of saving. Success prints nothing on either stream.
        r = run_cli(dir, {"preset", "save", name, dir / "bench.svo"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
    }
    r = run_cli(dir, {"preset", "list"});
    EXPECT_EQ(r.out, listing({"Bench", "zeta"}));
    // Saving under "Bench.svo" makes the file Bench.svo and not Bench.svo.svo, and the later
    // commands find it as plain "Bench".
    EXPECT_EQ(file_bytes(folder / "Bench.svo"), file_bytes(dir / "bench.svo")) << "the 32 bytes as they are";

    r = run_cli(dir, {"preset", "show", "Bench"});
    EXPECT_EQ(r.status, 0) << r.err;
    // This holds as long as the preset is still a copy of bench.svo, so it has to come before the
    // replacement with gyro.svo below.
    EXPECT_EQ(r.out, run_cli(dir, {"show", dir / "bench.svo"}).out);
    EXPECT_EQ(listed(r.out, "neutral"), "1520");
    r = run_cli(dir, {"preset", "path", "Bench"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (folder / "Bench.svo").string() + "\n");

    // Not replaced unless asked; then replaced as a whole.
    r = run_cli(dir, {"preset", "save", "Bench", dir / "gyro.svo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kelvo-cli: there is a preset named \"Bench\" already; use -f to replace it\n");
    // A refused save must leave the old preset as it was, which the message alone would not show.
    EXPECT_EQ(file_bytes(folder / "Bench.svo"), file_bytes(dir / "bench.svo"));
    r = run_cli(dir, {"preset", "save", "-f", "Bench", dir / "gyro.svo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_bytes(folder / "Bench.svo"), file_bytes(dir / "gyro.svo"));

    // What kelvo-cli shipped it neither replaces nor removes.
    const std::string shipped = shipped_names().front();
    // Removing and saving over a shipped preset are refused in the same words. For the save this
    // message takes the place of the one about using -f, since forcing is not offered for these.
    const std::string refused = "kelvo-cli: \"" + shipped +
                                "\" is a preset shipped with Kelvo, which Kelvo does not replace or remove\n";
    r = run_cli(dir, {"preset", "remove", shipped});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, refused);
    r = run_cli(dir, {"preset", "save", shipped, dir / "bench.svo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, refused);
    // Run after both refused commands, so it also shows that the shipped preset is still there and
    // can be opened.
    r = run_cli(dir, {"preset", "show", shipped});
    EXPECT_EQ(r.status, 0) << "a shipped preset opens: " << r.err;

    r = run_cli(dir, {"preset", "remove", "zeta"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(folder / "zeta.svo"));
    // Once the file is gone, each of the three commands must report the missing name in the same
    // words and print nothing on standard output, where a script would look for a path or values.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"preset", "remove", "zeta"}, {"preset", "show", "zeta"}, {"preset", "path", "zeta"}}) {
        r = run_cli(dir, args);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.err, "kelvo-cli: there is no preset named \"zeta\"\n") << args[1];
        EXPECT_EQ(r.out, "");
    }
    // Removing one preset leaves the other in the list.
    EXPECT_EQ(run_cli(dir, {"preset", "list"}).out, listing({"Bench"}));
}

TEST_F(CliPresets, ListAsJsonHoldsEveryPresetInTheListsOrder) {
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    // Saved in reverse order, so that a list in order of saving would differ from one in order of
    // name.
    for (const char* name : {"b", "a"})
        ASSERT_EQ(run_cli(dir, {"preset", "save", name, dir / "a.svo"}).status, 0);
    const CliRun text = run_cli(dir, {"preset", "list"});
    const CliRun r = run_cli(dir, {"preset", "list", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    ASSERT_TRUE(doc.is_array());
    // The text listing is rebuilt from the JSON, item by item. If it equals the real one, then the
    // names, their order and the shipped marks agree in both forms, with no need to know which
    // presets are shipped.
    std::string again;
    for (const Json& item : doc) {
        // The three entries are name, shipped and file. A further key would fail here, and a
        // missing one would throw at the lookups below.
        ASSERT_EQ(item.size(), 3u) << item.dump();
        const std::string name = item.at("name");
        const bool shipped = item.at("shipped");
        again += shipped ? name + "\t(shipped)\n" : name + "\n";
        // The path is opened and not merely compared, so it must lead to a whole 32-byte servo
        // file for shipped presets too. For the user's own the exact place is known and is checked
        // as well.
        EXPECT_EQ(file_bytes(item.at("file").get<std::string>()).size(), 32u) << name;
        if (!shipped) {
            EXPECT_EQ(fs::path(item.at("file").get<std::string>()), folder / (name + ".svo"));
        }
    }
    EXPECT_EQ(again, text.out);
}

// A name that is no file's name, or that would name another folder, is
// refused before anything is read or made: never followed as a path.
TEST_F(CliPresets, NamesThatAreNoFileNamesAreRefused) {
    // A good servo file to save from, so that the name is the one thing the commands can object
    // to.
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    // Some cases lie at the edge of a rule. For ".svo" the extension is taken off first, which
    // leaves an empty name, not one that begins with a dot. "CON.old" is refused for the part
    // before its dot. The long name has 201 bytes, one more than the limit. The tab is shown as
    // \x09, so a message holds no raw control character.
    struct Case {
        std::string name;
        std::string why;
        std::string shown = {};  // the name as the message shows it, when not as it is
    } cases[] = {
        {"../outside", "it holds / or \\, which would name a folder"},
        {dir / "elsewhere", "it holds / or \\, which would name a folder"},
        {"a\\b", "it holds / or \\, which would name a folder"},
        {".hidden", "it begins with a dot"},
        {".svo", "the name is empty"},
        {"what?", "it holds one of < > : \" | ? *, which a file name on Windows cannot hold"},
        {"CON.old", "Windows keeps it for a device"},
        {"tab\there", "it holds a control character", "tab\\x09here"},
        {std::string(201, 'x'), "it is longer than 200 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"preset", "save", c.name, dir / "a.svo"},
                                                   {"preset", "show", c.name},
                                                   {"write", "--device", "/dev/null", "--preset", c.name}}) {
            // The name is tried in saving, showing and writing, and all three must give the same
            // message. No simulator is needed, since the name is refused before /dev/null would be
            // used as a port.
            const CliRun r = run_cli(dir, args);
            EXPECT_EQ(r.status, 2) << args[0];
            EXPECT_EQ(r.err, "kelvo-cli: cannot name a preset \"" + (c.shown.empty() ? c.name : c.shown) +
                                 "\": " + c.why + "\n");
        }
    }
    // Followed from the presets folder, "../outside" would end up as outside.svo inside this kelvo
    // folder, so its absence covers that case as well as the making of the presets folder itself.
    EXPECT_FALSE(fs::exists(dir / "data" / "kelvo")) << "nothing was made";
    EXPECT_FALSE(fs::exists(dir / "outside.svo"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere.svo"));
}

TEST_F(CliPresets, WriteInitCompareAndEncodeTakeAPresetForTheFile) {
    ASSERT_EQ(run_cli(dir, {"encode", "neutral=1520", "boost=1235", "-o", dir / "bench.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"preset", "save", "bench", dir / "bench.svo"}).status, 0);
    // What the servo should hold after a Write or an initialisation from the preset: the file's
    // bytes, except for byte 29, which takes the adapter's id. The simulator is started without an
    // id of its own choosing here, and 0x05 is the one it then has.
    Bytes wanted = file_bytes(dir / "bench.svo");
    wanted[29] = 0x05;  // bound to the adapter

    // Both commands start from the same servo. The block file is written anew on each turn because
    // --save puts the simulator's block back into it; without that, init would find the servo
    // already written and the first compare would give 0.
    for (const char* command : {"write", "init"}) {
        SCOPED_TRACE(command);
        put(dir / "servo.svo", block_bytes(ReferenceBlock));
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--block", dir / "servo.svo", "--save"})) << sim.error;
        CliRun r = run_cli(dir, {"compare", "--device", sim.slave_path, "--preset", "bench"});
        EXPECT_EQ(r.status, 1) << "a Write would change the servo: " << r.err;
        // The same comparison made with the file must read the same. Neither compare changes the
        // servo, so the two see the same block.
        EXPECT_EQ(r.out, run_cli(dir, {"compare", "--device", sim.slave_path, dir / "bench.svo"}).out);
        r = run_cli(dir, {command, "--device", sim.slave_path, "--preset", "bench"});
        EXPECT_EQ(r.status, 0) << r.err;
        // Here the name is given with its extension, which must lead to the same preset. Status 0
        // says that another Write would change nothing.
        r = run_cli(dir, {"compare", "--device", sim.slave_path, "--preset", "bench.svo"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // The simulator has to end before its file is read, since the check below looks at the
        // block it leaves there.
        EXPECT_EQ(sim.stop(), 0);
        EXPECT_EQ(file_bytes(dir / "servo.svo"), wanted);
    }

    // The setting is applied on top of the preset just as on top of a file, so the two results
    // must be equal byte for byte.
    ASSERT_EQ(run_cli(dir, {"encode", "--preset", "bench", "lock=Y", "-o", dir / "from-preset.svo"}).status,
              0);
    ASSERT_EQ(
        run_cli(dir, {"encode", "--from", dir / "bench.svo", "lock=Y", "-o", dir / "from-file.svo"}).status,
        0);
    EXPECT_EQ(file_bytes(dir / "from-preset.svo"), file_bytes(dir / "from-file.svo"));
}

// One of FILE and --preset: a usage error naming what to give otherwise,
// and a preset's file is no output, backup or log of the command reading it.
TEST_F(CliPresets, FileOrPresetAndThePresetIsNoOutput) {
    ASSERT_EQ(run_cli(dir, {"encode", "-o", dir / "a.svo"}).status, 0);
    ASSERT_EQ(run_cli(dir, {"preset", "save", "bench", dir / "a.svo"}).status, 0);
    // The preset's own path, given below as a backup and as an output. Either would overwrite the
    // very file the command reads from.
    const std::string preset_file = folder / "bench.svo";
    // None of these commands gets as far as the adapter, so /dev/null is enough for a device: what
    // is wrong lies in the arguments or the preset's name.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"write", "--device", "/dev/null"},
         "kelvo-cli: write: give FILE.svo or --preset NAME; see kelvo-cli write --help\n"},
        {{"init", "--device", "/dev/null"},
         "kelvo-cli: init: give FILE.svo or --preset NAME; see kelvo-cli init --help\n"},
        {{"compare", "--device", "/dev/null"},
         "kelvo-cli: compare: give FILE.svo or --preset NAME; see kelvo-cli compare --help\n"},
        {{"write", "--device", "/dev/null", "--preset", "bench", dir / "a.svo"},
         "kelvo-cli: write: FILE.svo and --preset cannot be given together; see kelvo-cli write --help\n"},
        {{"encode", "--from", dir / "a.svo", "--preset", "bench", "-o", dir / "b.svo"},
         "kelvo-cli: encode: --from and --preset cannot be given together; see kelvo-cli encode --help\n"},
        {{"write", "--device", "/dev/null", "--preset", "nothing"},
         "kelvo-cli: there is no preset named \"nothing\"\n"},
        {{"write", "--device", "/dev/null", "--preset", "bench", "--backup", preset_file},
         "kelvo-cli: cannot use " + preset_file + " as the backup: it is the preset to write\n"},
        {{"encode", "--preset", "bench", "-o", preset_file},
         "kelvo-cli: cannot use " + preset_file + " as the output: it is the preset's file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Checked after all the cases, so it shows that the refused backup and output left the preset
    // untouched.
    EXPECT_EQ(file_bytes(preset_file), file_bytes(dir / "a.svo"));
}

}  // namespace
}  // namespace kelvo
