#include "session/backups.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/file_words.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// 2026-12-18 12:05:33 UTC.
const Clock::time_point Noon = Clock::from_time_t(1797595533);

using testing::file_text;
using testing::put;
using testing::ScopedEnv;

std::string block_text(const ConfigBlock& b) { return std::string(b.begin(), b.end()); }

// A set, because directory iteration has no fixed order; two folders' contents can then be
// compared directly.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

TEST(Backups, FolderComesFromAnAbsoluteDataHomeElseHome) {
    // A null pointer stands for an unset variable, and an empty folder means that no place can be
    // told. A relative HOME is refused just like a relative data home.
    struct Case {
        const char* xdg_data_home;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/srv/data", "/home/ada", "/srv/data/kelvo/backups"},
        {"/srv/data", nullptr, "/srv/data/kelvo/backups"},
        {"data", "/home/ada", "/home/ada/.local/share/kelvo/backups"},  // relative: ignored
        {"./data", "/home/ada", "/home/ada/.local/share/kelvo/backups"},
        {"", "/home/ada", "/home/ada/.local/share/kelvo/backups"},
        {nullptr, "/home/ada", "/home/ada/.local/share/kelvo/backups"},
        {"data", nullptr, ""},
        {nullptr, "ada", ""},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Null is replaced by "(unset)" because a std::string must not be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.xdg_data_home ? c.xdg_data_home : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(backups_folder(c.xdg_data_home, c.home), fs::path(c.folder));
    }
    // The overload without arguments reads the environment itself. A relative data home makes it
    // fall through to HOME, so this one call shows that both variables are consulted.
    const ScopedEnv xdg("XDG_DATA_HOME", "relative/share");
    const ScopedEnv home("HOME", "/home/grace");
    EXPECT_EQ(backups_folder(), fs::path("/home/grace/.local/share/kelvo/backups")) << "from the environment";
}

TEST(Backups, NamesTellTheLocalTimeAndTheAdapter) {
    {
        // In POSIX zone strings the sign is reversed: JST-9 is nine hours ahead of UTC. 12:05:33
        // becomes 21:05:33, and three hours later the local date has already moved on to the 19th.
        const ScopedEnv tz("TZ", "JST-9");
        EXPECT_EQ(backup_name(Noon, 0x05), "2026-12-18T21-05-33_adapter-05.svo");
        EXPECT_EQ(backup_name(Noon + std::chrono::hours(3), 0x3C), "2026-12-19T00-05-33_adapter-3C.svo");
    }
    const ScopedEnv tz("TZ", "UTC0");
    // Fractions of a second are cut off, not rounded: 999 ms past :33 is still named 33.
    EXPECT_EQ(backup_name(Noon + std::chrono::milliseconds(999), 0xFF), "2026-12-18T12-05-33_adapter-FF.svo");
}

TEST(Backups, AreWrittenWholeAndATakenNameGetsANumber) {
    const ScopedEnv tz("TZ", "UTC0");
    testing::TempDir dir("backups");
    const fs::path folder = dir / "data" / "kelvo" / "backups";  // made as needed
    std::vector<std::string> files;
    for (uint8_t first : {0x11, 0x22, 0x33}) {
        ConfigBlock block = ReferenceBlock;
        block[1] = first;
        const BackupResult r = write_backup(folder, block, 0x05, Noon);
        ASSERT_TRUE(r.ok) << testing::said(r.problem);
        EXPECT_FALSE(r.problem.failed());
        EXPECT_EQ(r.file.parent_path(), folder);
        EXPECT_EQ(file_text(r.file), block_text(block));
        files.push_back(r.file.filename().string());
    }
    EXPECT_EQ(files, (std::vector<std::string>{"2026-12-18T12-05-33_adapter-05.svo",
                                               "2026-12-18T12-05-33_adapter-05-2.svo",
                                               "2026-12-18T12-05-33_adapter-05-3.svo"}));
    EXPECT_EQ(names_in(folder), std::set<std::string>(files.begin(), files.end()))
        << "no temporary files left";

    // The command line's file: replaced as a whole, so nothing of a longer
    // file's tail stays.
    const fs::path mine = dir / "before-write.svo";
    put(mine, std::string(40, '\x77'));
    const BackupResult r = write_backup_file(mine, ReferenceBlock);
    ASSERT_TRUE(r.ok) << testing::said(r.problem);
    EXPECT_EQ(r.file, mine);
    EXPECT_EQ(file_text(mine), block_text(ReferenceBlock));
}

// The newest 200 stay, newest by the time in the name and then by the
// number a taken name got; other files are none of the backups' business.
TEST(Backups, OnlyTheNewestAreKept) {
    const ScopedEnv tz("TZ", "UTC0");
    testing::TempDir dir("backups");
    const fs::path folder = dir.path;
    const auto touch = [&](const std::string& name) { put(folder / name, "x"); };
    // The five oldest: two lone seconds, then three of a second whose
    // fourth backup (-11) is among the newest 200. Sorted as plain text,
    // "-10" and "-11" would come before "-2", and "-2" before the plain name.
    const std::vector<std::string> oldest = {
        "2025-01-01T00-00-00_adapter-05.svo",    "2025-01-01T00-00-01_adapter-05.svo",
        "2025-01-01T00-00-02_adapter-05.svo",    "2025-01-01T00-00-02_adapter-05-2.svo",
        "2025-01-01T00-00-02_adapter-05-10.svo",
    };
    for (const std::string& name : oldest) touch(name);
    touch("2025-01-01T00-00-02_adapter-05-11.svo");
    for (int i = 0; i < 198; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "2025-06-%02dT10-00-00_adapter-%02X.svo", 1 + i / 10, i % 10);
        touch(name);
    }
    for (const char* other : {"notes.txt", "bench.svo", "2025-01-01T00-00-00_adapter-05.svo.bak"})
        touch(other);

    const BackupResult r = write_backup(folder, ReferenceBlock, 0x05, Noon);
    ASSERT_TRUE(r.ok) << testing::said(r.problem);
    const std::set<std::string> left = names_in(folder);
    EXPECT_EQ(left.size(), 200u + 3);
    for (const std::string& name : oldest) EXPECT_EQ(left.count(name), 0u) << name;
    for (const char* kept : {"2025-01-01T00-00-02_adapter-05-11.svo", "2026-12-18T12-05-33_adapter-05.svo",
                             "notes.txt", "bench.svo", "2025-01-01T00-00-00_adapter-05.svo.bak"})
        EXPECT_EQ(left.count(kept), 1u) << kept;

    // A backup that is older than the ones kept, as after the clock went
    // back, still stays: it is the one just made, and the last written.
    const BackupResult old = write_backup(folder, ReferenceBlock, 0x05, Clock::from_time_t(0), 1);
    ASSERT_TRUE(old.ok) << testing::said(old.problem);
    EXPECT_TRUE(fs::exists(old.file));
    EXPECT_EQ(names_in(folder), (std::set<std::string>{old.file.filename().string(), "notes.txt", "bench.svo",
                                                       "2025-01-01T00-00-00_adapter-05.svo.bak"}));
}

// After the clock or the time zone went back, the backups made since are
// named earlier than those made before: they are still the newest, and the
// ones written first go.
TEST(Backups, AreKeptInTheOrderTheyWereWritten) {
    testing::TempDir dir("backups");
    const fs::path folder = dir.path;
    // Small enough to fill in one loop, and larger than the five backups written afterwards, so
    // that some of the first run must survive.
    constexpr size_t Keep = 8;
    struct Case {
        const char* what;
        const char* tz_before;
        const char* tz_after;
        Clock::duration clock_back;  // how far the clock went back between the two runs of backups
    } cases[] = {
        {"the clock went back an hour", "UTC0", "UTC0", std::chrono::hours(1)},
        {"the time zone went back an hour", "CET-1", "UTC0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the temporary folder itself, so each case starts empty; write_backup makes it
        // again.
        fs::remove_all(folder);
        std::vector<std::string> before, after;
        {
            // CET-1 is an hour ahead of UTC, so in the second case the first run is named 13-05 to
            // 13-12 and the second run 12-05 to 12-09. In the first case the names go from 12-05
            // to 12-12 back to 11-05 to 11-09.
            const ScopedEnv tz("TZ", c.tz_before);
            // Exactly Keep files, so nothing is removed until the second run starts.
            for (int i = 0; i < int(Keep); ++i) {
                const BackupResult r =
                    write_backup(folder, ReferenceBlock, 0x05, Noon + std::chrono::minutes(i), Keep);
                ASSERT_TRUE(r.ok) << testing::said(r.problem);
                before.push_back(r.file.filename().string());
            }
        }
        // As written before the clock went back: their times are ahead of
        // the clock's now.
        if (c.clock_back != Clock::duration::zero())
            for (const std::string& name : before)
                fs::last_write_time(folder / name, fs::last_write_time(folder / name) + c.clock_back);
        {
            const ScopedEnv tz("TZ", c.tz_after);
            for (int i = 0; i < 5; ++i) {
                const BackupResult r = write_backup(folder, ReferenceBlock, 0x05,
                                                    Noon - c.clock_back + std::chrono::minutes(i), Keep);
                ASSERT_TRUE(r.ok) << testing::said(r.problem);
                after.push_back(r.file.filename().string());
            }
        }
        const std::set<std::string> left = names_in(folder);
        EXPECT_EQ(left.size(), Keep);
        for (const std::string& name : after) EXPECT_EQ(left.count(name), 1u) << name << ", written last";
        // Eight and five make 13 backups for 8 places, so the first five written are gone and
        // before[5] to before[7] stay.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(left.count(before[i]), i < 5 ? 0u : 1u) << before[i];
    }
}

// Two windows on one PC back up a servo each through adapters of the same
// identity in the same second: each keeps its own file, and the name each
// hands back (which its Restore reads) is the file holding its block.
TEST(Backups, TwoProgramsBackingUpInTheSameSecondKeepTwoFiles) {
    const ScopedEnv tz("TZ", "UTC0");
    testing::TempDir dir("backups");
    constexpr int Trials = 40;
    int lost = 0;
    std::string first_loss;
    for (int trial = 0; trial < Trials; ++trial) {
        const fs::path folder = dir / ("trial-" + std::to_string(trial));
        ConfigBlock blocks[2] = {ReferenceBlock, ReferenceBlock};
        blocks[0][1] = 0x11;
        blocks[1][1] = 0x22;
        int go[2], named[2][2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(::pipe(named[i]), 0);
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                // Both start when the parent closes its end of go.
                ::close(go[1]);
                char c;
                [[maybe_unused]] const ssize_t n = ::read(go[0], &c, 1);
                const BackupResult r = write_backup(folder, blocks[i], 0x05, Noon);
                const std::string name = r.ok ? r.file.string() : "failed: " + testing::said(r.problem);
                [[maybe_unused]] const ssize_t w = ::write(named[i][1], name.data(), name.size());
                ::_exit(0);
            }
            ::close(named[i][1]);
        }
        ::close(go[0]);
        ::close(go[1]);
        std::string names[2];
        for (int i = 0; i < 2; ++i) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(named[i][0], buffer, sizeof buffer)) > 0;)
                names[i].append(buffer, size_t(n));
            ::close(named[i][0]);
            int status = 0;
            ::waitpid(children[i], &status, 0);
        }
        const bool kept = names[0] != names[1] && file_text(names[0]) == block_text(blocks[0]) &&
                          file_text(names[1]) == block_text(blocks[1]) && names_in(folder).size() == 2;
        if (!kept && lost++ == 0) first_loss = names[0] + " and " + names[1];
    }
    EXPECT_EQ(lost, 0) << "of " << Trials << " trials, first: " << first_loss;
}

// Backups hold a servo's settings: only the user may read them, and the
// folders made for them are the user's alone, whatever the umask.
TEST(Backups, AreTheUsersAlone) {
    testing::TempDir dir("backups");
    const mode_t old_mask = ::umask(022);
    const fs::path folder = dir / "data" / "kelvo" / "backups";
    const BackupResult made = write_backup(folder, ReferenceBlock, 0x05, Noon);
    // And in a folder that was there before, made by someone else.
    fs::create_directory(dir / "there");
    const BackupResult there = write_backup(dir / "there", ReferenceBlock, 0x05, Noon);
    ::umask(old_mask);
    ASSERT_TRUE(made.ok) << testing::said(made.problem);
    ASSERT_TRUE(there.ok) << testing::said(there.problem);
    const auto mode = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    for (const fs::path& file : {made.file, there.file}) EXPECT_EQ(mode(file), 0600u) << file;
    for (const fs::path& f : {dir / "data", dir / "data" / "kelvo", folder}) EXPECT_EQ(mode(f), 0700u) << f;
    EXPECT_EQ(mode(dir / "there"), 0755u) << "a folder that was there is left as it is";
}

TEST(Backups, AFolderOrFileThatCannotBeMadeIsNamed) {
    testing::TempDir dir("backups");
    put(dir / "taken", "a file");
    fs::create_directory(dir / "folder.svo");
    struct Case {
        const char* what;
        fs::path folder;  // for write_backup; empty: write_backup_file to file
        fs::path file;
        std::string named;
    } cases[] = {
        {"a file in the folder's place", dir / "taken", {}, (dir / "taken").string()},
        {"a file in a parent's place", dir / "taken" / "kelvo" / "backups", {}, (dir / "taken").string()},
        {"no folder at all", {}, {}, "folder"},
        {"a file in a missing folder", {}, dir / "missing" / "b.svo", (dir / "missing" / "b.svo").string()},
        {"a folder in the file's place", {}, dir / "folder.svo", (dir / "folder.svo").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BackupResult r = c.file.empty() ? write_backup(c.folder, ReferenceBlock, 0x05, Noon)
                                              : write_backup_file(c.file, ReferenceBlock);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.file.empty());
        EXPECT_NE(testing::said(r.problem).find(c.named), std::string::npos) << testing::said(r.problem);
    }
    EXPECT_EQ(file_text(dir / "taken"), "a file");
    EXPECT_TRUE(fs::is_empty(dir / "folder.svo"));
}

}  // namespace
}  // namespace kelvo
