/*
 * Checks how presets are named, saved, found, listed and removed, using real files under a
 * temporary folder. The name rules are tried on their own as a table of texts and expected faults;
 * the rest goes through a PresetStore set over a user folder and a shipped folder. Tests put files
 * there through the store or straight onto the disk, then compare both the returned PresetResult
 * and what the disk holds afterwards. GoogleTest builds a new fixture for each test, so no test
 * sees files another one saved.
 */
#include "files/presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::file_text;

// Makes the parent folders first, so a test can place a file before any save has made the user's
// folder. Binary mode keeps the bytes exact on systems that translate line ends.
void write_bytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Counts up from the first byte, wrapping past 0xFF, so blocks with different first bytes differ
// at every position: block_of(0x10) starts 10 11 12, block_of(0x40) starts 40 41 42. A comparison
// then tells which block a file holds.
ConfigBlock block_of(uint8_t first) {
    ConfigBlock b{};
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(first + i);
    return b;
}

std::string bytes_of(const ConfigBlock& b) { return std::string(b.begin(), b.end()); }

class PresetStoreTest : public ::testing::Test {
protected:
    // The order of these three members matters: folders_ is built from dir_, and store_ from
    // folders_, and members are initialised in the order they are declared.
    testing::TempDir dir_{"presets"};
    // The user's folder is not made yet: the first save makes it.
    PresetFolders folders_{dir_ / "data" / "kelvo" / "presets", dir_ / "share" / "kelvo" / "presets"};
    PresetStore store_{folders_};

    // Writes the file directly, since a save through the store goes to the user's folder.
    void ship(const std::string& name, const ConfigBlock& block) {
        write_bytes(folders_.shipped / (name + ".svo"), bytes_of(block));
    }
    // Puts the source in front of each name and keeps the store's order, so one comparison checks
    // names, sources and order together.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const Preset& p : store_.list()) out.push_back((p.shipped() ? "shipped:" : "user:") + p.name);
        return out;
    }
};

// Every kind of text a name can be refused for, and names that are fine on
// every system; the reason is what the texts word, so each case names it.
TEST(PresetName, RefusesWhatIsNoFileNameOnEverySystem) {
    using F = PresetNameFault;
    // The text is a std::string because one case holds a NUL byte, which a plain C string would
    // end at.
    struct Case {
        std::string text;
        F fault;
    };
    // Some cases also fix which rule wins. ".svo" is Empty because the extension comes off first,
    // and "../escape" is a Separator fault although it starts with a dot. Device names are matched
    // without regard to case on the part before the dot, less its trailing space, so "Aux.bench"
    // and "prn .x" are refused while "COM10" and "con-troller" pass.
    const Case cases[] = {
        {"bench", F::None},
        {"Futaba S9257 tail 760us", F::None},
        {"尾锁 1520", F::None},
        {"a.b", F::None},
        {"bench.svo", F::None},  // the extension is no part of the name
        {"BENCH.SVO", F::None},
        {"con-troller", F::None},
        {"COM10", F::None},
        {"", F::Empty},
        {".svo", F::Empty},
        {std::string(PresetNameMaxBytes, 'x'), F::None},
        {std::string(PresetNameMaxBytes + 1, 'x'), F::TooLong},
        {"\xFF\xFE", F::NotUtf8},
        {"a\xC3", F::NotUtf8},         // cut short
        {"\xC0\xAF", F::NotUtf8},      // an overlong '/'
        {"\xED\xA0\x80", F::NotUtf8},  // a surrogate
        {"../escape", F::Separator},
        {"a/b", F::Separator},
        {"a\\b", F::Separator},
        {"/etc/passwd", F::Separator},
        {".", F::Dot},
        {"..", F::Dot},
        {".hidden", F::Dot},
        {std::string("a\0b", 3), F::ControlCharacter},
        {"a\nb", F::ControlCharacter},
        {"tab\there", F::ControlCharacter},
        {"a\x7F", F::ControlCharacter},
        {"a:b", F::ReservedCharacter},
        {"what?", F::ReservedCharacter},
        {"a*", F::ReservedCharacter},
        {"<x>", F::ReservedCharacter},
        {"a|b", F::ReservedCharacter},
        {"\"q\"", F::ReservedCharacter},
        {" lead", F::EdgeSpace},
        {"trail ", F::EdgeSpace},
        {"trail.", F::EdgeSpace},
        {"CON", F::DeviceName},
        {"nul", F::DeviceName},
        {"Aux.bench", F::DeviceName},
        {"com1", F::DeviceName},
        {"LPT9", F::DeviceName},
        {"prn .x", F::DeviceName},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(preset_name_fault(c.text)), int(c.fault)) << "\"" << c.text << "\"";
    // One extension is taken off, in either case, and no more: a second ".svo" stays as part of
    // the name.
    EXPECT_EQ(preset_name("bench.SVO"), "bench");
    EXPECT_EQ(preset_name("bench.svo.svo"), "bench.svo");
}

TEST_F(PresetStoreTest, SavedPresetIsAServoFileThatReadsBack) {
    const ConfigBlock block = block_of(0x10);
    const PresetResult saved = store_.save("bench", block, PresetReplace::Ask);
    ASSERT_TRUE(saved.ok()) << int(saved.problem.fault);
    EXPECT_EQ(saved.preset, (Preset{"bench", PresetSource::User, folders_.user / "bench.svo"}));
    EXPECT_EQ(file_text(folders_.user / "bench.svo"), bytes_of(block));
    // Nothing beside it: the file was written whole, through no leftover.
    EXPECT_EQ(std::distance(fs::directory_iterator(folders_.user), fs::directory_iterator()), 1);

    ConfigBlock back{};
    // 0x55 occurs nowhere in the saved block, so a read that reported success without filling the
    // block would show.
    back.fill(0x55);
    // Given with its extension, the name is the same preset.
    const PresetResult read = store_.read("bench.svo", back);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(back, block);
    EXPECT_EQ(read.preset.name, "bench");
}

TEST_F(PresetStoreTest, AnExistingPresetIsReplacedOnlyWhenTheCallerSaysSo) {
    ASSERT_TRUE(store_.save("bench", block_of(0x10), PresetReplace::Ask).ok());
    // Asking is an outcome of its own, not a failure, and the result already names the file that
    // would be replaced.
    const PresetResult asked = store_.save("bench", block_of(0x40), PresetReplace::Ask);
    EXPECT_EQ(asked.outcome, PresetOutcome::AskToReplace);
    EXPECT_EQ(asked.preset.file, folders_.user / "bench.svo");
    EXPECT_EQ(file_text(folders_.user / "bench.svo"), bytes_of(block_of(0x10))) << "nothing written yet";
    ASSERT_TRUE(store_.save("bench", block_of(0x40), PresetReplace::Replace).ok());
    EXPECT_EQ(file_text(folders_.user / "bench.svo"), bytes_of(block_of(0x40)));
}

TEST_F(PresetStoreTest, ListsTheUsersPresetsThenTheShippedOnesByName) {
    ship("servo-defaults", block_of(1));
    ship("gyro-servo-defaults", block_of(2));
    // Saved out of order and in mixed case, so neither the order of saving nor plain byte order,
    // which puts "Gamma" before "beta", gives the expected list.
    for (const char* name : {"zeta", "Gamma", "beta", "Alpha"})
        ASSERT_TRUE(store_.save(name, block_of(3), PresetReplace::Ask).ok()) << name;
    // What is no preset is left out: another extension, a name that is no
    // preset name, a folder, a save's leftover.
    write_bytes(folders_.user / "notes.txt", "x");
    write_bytes(folders_.user / ".hidden.svo", bytes_of(block_of(4)));
    write_bytes(folders_.user / "bench.svo.kelvo-save-AbC123", bytes_of(block_of(4)));
    // A folder with the right extension: the name alone does not make an entry a preset.
    fs::create_directories(folders_.user / "folder.svo");
    EXPECT_EQ(listed(), (std::vector<std::string>{"user:Alpha", "user:beta", "user:Gamma", "user:zeta",
                                                  "shipped:gyro-servo-defaults", "shipped:servo-defaults"}));
    // Folders that are not there hold none.
    EXPECT_TRUE(PresetStore(PresetFolders{dir_ / "none", {}}).list().empty());
    EXPECT_TRUE(PresetStore().list().empty());
}

TEST_F(PresetStoreTest, FindSaysWhoseAPresetIsAndTheUsersComesFirst) {
    ship("servo-defaults", block_of(1));
    ASSERT_TRUE(store_.save("bench", block_of(2), PresetReplace::Ask).ok());
    const PresetResult shipped = store_.find("servo-defaults");
    ASSERT_TRUE(shipped.ok());
    EXPECT_TRUE(shipped.preset.shipped());
    EXPECT_EQ(shipped.preset.file, folders_.shipped / "servo-defaults.svo");
    const PresetResult user = store_.find("bench");
    ASSERT_TRUE(user.ok());
    EXPECT_FALSE(user.preset.shipped());
    // One the user put there by hand under a shipped name is the user's.
    write_bytes(folders_.user / "servo-defaults.svo", bytes_of(block_of(9)));
    ConfigBlock got{};
    const PresetResult mine = store_.read("servo-defaults", got);
    ASSERT_TRUE(mine.ok());
    EXPECT_EQ(mine.preset.source, PresetSource::User);
    EXPECT_EQ(got, block_of(9));

    const PresetResult missing = store_.find("nothing");
    EXPECT_EQ(missing.outcome, PresetOutcome::Failed);
    EXPECT_EQ(missing.problem.fault, PresetFault::NotFound);
    EXPECT_EQ(missing.problem.name, "nothing");
}

// A name that is no file name never reaches the file system: nothing is
// made, read or removed outside the presets folder.
TEST_F(PresetStoreTest, ANameThatIsNoFileNameIsRefusedBeforeAnyFileIsTouched) {
    // This is the file "../outside" would lead to from the user's folder, so a name joined to the
    // path unchecked would find something real to read, overwrite or remove.
    write_bytes(dir_ / "data" / "kelvo" / "outside.svo", bytes_of(block_of(7)));
    ship("servo-defaults", block_of(1));
    for (const char* name : {"../outside", "../../share/kelvo/presets/servo-defaults", "a/b", "..", ""}) {
        SCOPED_TRACE(name);
        ConfigBlock block = block_of(0x30);
        // The braced list runs its calls from left to right, so every operation has been tried
        // before the first result is checked. Saving with Replace means a refusal cannot come from
        // the question about replacing.
        for (const PresetResult& r :
             {store_.save(name, block, PresetReplace::Replace), store_.read(name, block), store_.remove(name),
              store_.find(name), store_.user_file(name)}) {
            EXPECT_EQ(r.outcome, PresetOutcome::Failed);
            EXPECT_EQ(r.problem.fault, PresetFault::BadName);
            EXPECT_NE(r.problem.name_fault, PresetNameFault::None);
            EXPECT_EQ(r.problem.name, name);
        }
        EXPECT_EQ(block, block_of(0x30));
    }
    EXPECT_EQ(file_text(dir_ / "data" / "kelvo" / "outside.svo"), bytes_of(block_of(7)));
    // Even the save stopped before making the user's folder.
    EXPECT_FALSE(fs::exists(folders_.user));
}

TEST_F(PresetStoreTest, ShippedPresetsAreNeitherSavedOverNorRemoved) {
    ship("servo-defaults", block_of(1));
    // The second spelling differs from the shipped name only in case and is refused too;
    // PresetReplace::Replace does not lift the refusal.
    for (const char* name : {"servo-defaults", "Servo-Defaults"}) {
        const PresetResult saved = store_.save(name, block_of(5), PresetReplace::Replace);
        EXPECT_EQ(saved.problem.fault, PresetFault::Shipped) << name;
    }
    const PresetResult removed = store_.remove("servo-defaults");
    EXPECT_EQ(removed.problem.fault, PresetFault::Shipped);
    EXPECT_EQ(file_text(folders_.shipped / "servo-defaults.svo"), bytes_of(block_of(1)));
    EXPECT_FALSE(fs::exists(folders_.user / "servo-defaults.svo"));
}

TEST_F(PresetStoreTest, RemoveTakesOnlyTheUsersPreset) {
    ASSERT_TRUE(store_.save("bench", block_of(2), PresetReplace::Ask).ok());
    const PresetResult removed = store_.remove("bench");
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed.preset.file, folders_.user / "bench.svo");
    EXPECT_FALSE(fs::exists(folders_.user / "bench.svo"));
    // With no shipped preset of that name either, a second remove finds nothing. For a shipped
    // name the fault would be Shipped instead.
    EXPECT_EQ(store_.remove("bench").problem.fault, PresetFault::NotFound);
    // A user preset over a shipped name goes, and the shipped one is found
    // again.
    ship("servo-defaults", block_of(1));
    // Written by hand, because a save under a shipped name is refused.
    write_bytes(folders_.user / "servo-defaults.svo", bytes_of(block_of(9)));
    ASSERT_TRUE(store_.remove("servo-defaults").ok());
    EXPECT_TRUE(store_.find("servo-defaults").preset.shipped());
}

TEST_F(PresetStoreTest, FilesThatCannotBeUsedAreProblemsNamingTheFile) {
    // A preset that is no servo file is found, but not read.
    write_bytes(folders_.user / "short.svo", "12345");
    ConfigBlock block = block_of(0x30);
    // The file holds five bytes, so the read fails on its size, and the block keeps what it held
    // before.
    const PresetResult short_one = store_.read("short", block);
    EXPECT_EQ(short_one.problem.fault, PresetFault::File);
    EXPECT_EQ(short_one.problem.file.step, FileStep::WrongSize);
    EXPECT_EQ(short_one.problem.file.path, (folders_.user / "short.svo").string());
    EXPECT_EQ(block, block_of(0x30));

    // A user folder that cannot be made: a file stands in its place.
    const PresetFolders blocked{dir_ / "file" / "presets", {}};
    // The plain file takes the name of the folder's parent, so "presets" cannot be made beneath
    // it. The problem reported names the presets folder itself.
    write_bytes(dir_ / "file", "x");
    PresetStore store(blocked);
    const PresetResult saved = store.save("bench", block, PresetReplace::Ask);
    EXPECT_EQ(saved.problem.fault, PresetFault::File);
    EXPECT_EQ(saved.problem.file.step, FileStep::MakeFolder);
    EXPECT_EQ(saved.problem.file.path, blocked.user.string());

    // No user folder at all.
    PresetStore none(PresetFolders{{}, folders_.shipped});
    // An empty user path means there is nowhere to save, which is told apart from a folder that
    // could not be made.
    EXPECT_EQ(none.save("bench", block, PresetReplace::Ask).problem.fault, PresetFault::NoUserFolder);
    EXPECT_EQ(none.user_file("bench").problem.fault, PresetFault::NoUserFolder);
    // With neither folder set, even a lookup reports the lack of a user folder rather than
    // NotFound.
    EXPECT_EQ(PresetStore().find("bench").problem.fault, PresetFault::NoUserFolder);
}

}  // namespace
}  // namespace kelvo
