// kelvo-cli as a program for the integration tests: the built binary run
// with arguments, its output, its exit status and the files it leaves.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/config_block.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace kelvo::test {

using testing::file_bytes;
using testing::file_text;
using testing::put;
using testing::TempDir;

using Bytes = std::vector<uint8_t>;

inline const std::string Cli = KELVO_BIN_DIR "/kelvo-cli";

inline Bytes block_bytes(const ConfigBlock& b) { return Bytes(b.begin(), b.end()); }

struct CliRun {
    int status = -1;  // exit code, or 128 + signal
    std::string out;
    std::string err;
};

// Starts kelvo-cli with args, stdout and stderr going to files of dir, its
// standard input read from input, and SIGINT, SIGTERM and SIGHUP as the
// system has them by default (neither ignored nor blocked) whatever the
// test was started with. With a launcher (such as {"nohup"}), that program
// is started with its own arguments, then kelvo-cli and args. Returns its
// process id, or -1.
inline pid_t start_cli(const TempDir& dir, std::vector<std::string> args,
                       const std::string& input = "/dev/null",
                       const std::vector<std::string>& launcher = {}) {
    const std::string out_path = dir / ".stdout", err_path = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    args.insert(args.begin(), Cli);
    args.insert(args.begin(), launcher.begin(), launcher.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args.front().c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

// Waits for the kelvo-cli that start_cli started and collects what it left.
// A run that has not ended after 60 s is killed and reported as such.
inline CliRun finish_cli(const TempDir& dir, pid_t pid) {
    CliRun r;
    if (pid < 0) {
        r.err = "cannot start " + Cli;
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.err = "kelvo-cli did not end within 60 s\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = file_text(dir / ".stdout");
    r.err += file_text(dir / ".stderr");
    return r;
}

// Runs kelvo-cli with args to its end.
inline CliRun run_cli(const TempDir& dir, std::vector<std::string> args) {
    return finish_cli(dir, start_cli(dir, std::move(args)));
}

// The value of one field in a show listing, or "<missing>".
inline std::string listed(const std::string& listing, const std::string& field) {
    const std::string text = "\n" + listing;
    const std::string key = "\n" + field + "=";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + key.size();
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace kelvo::test
