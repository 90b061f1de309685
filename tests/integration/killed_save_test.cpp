// A save killed at a random moment: kelvo-cli encode writing a servo file,
// killed with SIGKILL after a random delay, again and again. After every
// kill the file holds either the old block or the new one, never a mixture
// or a torn file, and once a save has gone through no temporary file of an
// earlier, killed one is left beside it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using testing::file_bytes;

const std::string Cli = KELVO_BIN_DIR "/kelvo-cli";

// Files in dir other than the servo file: what killed saves left.
std::vector<std::string> others_beside(const fs::path& file) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename() != file.filename()) names.push_back(e.path().filename().string());
    return names;
}

// Starts kelvo-cli encode boost=VALUE -o file, its output thrown away.
pid_t start_encode(const fs::path& file, const std::string& boost) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {Cli, "encode", "boost=" + boost, "-o", file.string()};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, Cli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Waits for the child; true when it ended on its own with status 0.
bool finished_well(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(KilledSave, TheFileIsOldOrNewAndTheNextSaveLeavesNoTemporaryFile) {
    testing::TempDir dir("killed-save");
    const fs::path file = dir / "bench.svo";
    const std::string values[2] = {"1000", "1500"};

    // The two blocks, and how long an uninterrupted save takes.
    Bytes block[2];
    std::vector<Clock::duration> took;
    for (int round = 0; round < 3; ++round) {
        for (int v = 0; v < 2; ++v) {
            const auto start = Clock::now();
            const pid_t pid = start_encode(file, values[v]);
            ASSERT_GT(pid, 0) << "cannot start " << Cli;
            ASSERT_TRUE(finished_well(pid));
            took.push_back(Clock::now() - start);
            block[v] = file_bytes(file);
        }
    }
    ASSERT_EQ(block[0].size(), 32u);
    ASSERT_EQ(block[1].size(), 32u);
    ASSERT_NE(block[0], block[1]);
    std::sort(took.begin(), took.end());
    const auto typical = std::chrono::duration_cast<std::chrono::microseconds>(took[took.size() / 2]);

    // Kills spread over the whole run of a save, from its start to a little
    // beyond its usual end.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<long long> delay_us(0, typical.count() * 5 / 4);
    int current = 1;  // the block the file holds
    int kills_that_left_a_file = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (int kill = 0; kill < 200 && Clock::now() < deadline; ++kill) {
        const int next = 1 - current;
        const pid_t pid = start_encode(file, values[next]);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ::kill(pid, SIGKILL);
        const bool saved = finished_well(pid);

        const Bytes now = file_bytes(file);
        ASSERT_TRUE(now == block[current] || now == block[next])
            << "kill " << kill << ": the file holds neither the old nor the new block (" << now.size()
            << " bytes)";
        if (now == block[next]) current = next;
        const std::vector<std::string> left = others_beside(file);
        if (saved) {
            EXPECT_EQ(now, block[next]) << "kill " << kill << ": the save went through";
            EXPECT_TRUE(left.empty()) << "kill " << kill << ": a finished save left " << left.front();
        } else if (!left.empty()) {
            ++kills_that_left_a_file;
        }
    }

    const pid_t pid = start_encode(file, values[1 - current]);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(finished_well(pid));
    EXPECT_EQ(file_bytes(file), block[1 - current]);
    const std::vector<std::string> left = others_beside(file);
    EXPECT_TRUE(left.empty()) << "left beside the file: " << left.front();
    // The test only means something when kills do land inside a save.
    EXPECT_GT(kills_that_left_a_file, 0) << "no kill caught a save between its temporary file and its rename";
}

}  // namespace
}  // namespace kelvo
