// Runs kelvo-adapter-sim as a child process for an integration test.
//
//   kelvo::test::SimProcess sim;
//   ASSERT_TRUE(sim.start({"--adapter-id", "3C", "--fault", "silent"})) << sim.error;
//   ... open sim.slave_path with the serial device under test ...
//   EXPECT_EQ(sim.stop(), 0);   // SIGTERM; the destructor does this too
//
// start() returns once the simulator has printed its terminal's path (its
// first line on stdout), so the terminal, and the --link symlink if one was
// asked for, exist by then. The simulator's stderr is the test's stderr, so
// its messages (and --log) show up in the test output, unless stderr_path
// names a file to take them instead. The child gets SIGTERM if the test
// process dies, so no simulator outlives a crashed test.
//
// Header-only; needs KELVO_BIN_DIR (set for the integration tests) unless a
// binary path is passed to start().
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kelvo::test {

// Where the build puts the simulator.
inline std::string sim_binary_path() {
#ifdef KELVO_BIN_DIR
    return KELVO_BIN_DIR "/kelvo-adapter-sim";
#else
    return "kelvo-adapter-sim";
#endif
}

struct SimProcess {
    pid_t pid = -1;           // -1 when not running
    std::string slave_path;   // the terminal to open, e.g. "/dev/pts/4"
    std::string error;        // why start() failed
    int exit_status = -1;     // after the child ended: its exit code, or 128 + signal
    std::string stderr_path;  // set before start(): the file that takes the simulator's stderr

    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() { stop(); }

    // Starts the simulator with args (not including the program name) and
    // waits up to timeout_ms for its first line. Returns false, with error
    // set, when it could not be started or ended before printing the path
    // (exit_status then holds its status, e.g. 2 for a usage error).
    bool start(const std::vector<std::string>& args, int timeout_ms = 5000,
               const std::string& binary = sim_binary_path()) {
        stop();
        slave_path.clear();
        error.clear();
        exit_status = -1;

        int err_fd = -1;
        if (!stderr_path.empty()) {
            err_fd = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (err_fd < 0) {
                error = "cannot open " + stderr_path + ": " + std::strerror(errno);
                return false;
            }
        }
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            error = std::string("pipe: ") + std::strerror(errno);
            if (err_fd >= 0) ::close(err_fd);
            return false;
        }
        // Everything the child needs is prepared before fork: after it, only
        // async-signal-safe calls are allowed.
        std::vector<std::string> words;
        words.push_back(binary);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();

        const pid_t child = ::fork();
        if (child < 0) {
            error = std::string("fork: ") + std::strerror(errno);
            ::close(out[0]);
            ::close(out[1]);
            if (err_fd >= 0) ::close(err_fd);
            return false;
        }
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);  // dup2 clears close-on-exec on the copy
            if (err_fd >= 0) ::dup2(err_fd, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        if (err_fd >= 0) ::close(err_fd);
        pid = child;

        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        bool eof = false;
        while (line.find('\n') == std::string::npos && !eof) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) break;
            pollfd p{out[0], POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                eof = true;
            else
                line.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);

        const size_t newline = line.find('\n');
        if (newline == std::string::npos || newline == 0) {
            if (eof) {
                wait_exit(timeout_ms);
                error = "the simulator ended before printing its terminal (status " +
                        std::to_string(exit_status) + ")";
            } else {
                error = "the simulator printed no terminal path in time";
                stop(SIGKILL);
            }
            return false;
        }
        slave_path = line.substr(0, newline);
        return true;
    }

    // True while the child has not ended.
    bool running() {
        if (pid < 0) return false;
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) return true;
        if (r == pid)
            record(status);
        else
            pid = -1;
        return false;
    }

    // Waits up to timeout_ms for the child to end by itself. Returns true
    // when it has ended (exit_status is then set).
    bool wait_exit(int timeout_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Sends sig and waits up to timeout_ms for the child to end, then kills
    // it. Returns exit_status (0 for a simulator that stopped cleanly on
    // SIGTERM or SIGINT); -1 when nothing was running.
    int stop(int sig = SIGTERM, int timeout_ms = 5000) {
        if (pid < 0) return exit_status;
        ::kill(pid, sig);
        if (!wait_exit(timeout_ms)) {
            ::kill(pid, SIGKILL);
            int status = 0;
            if (::waitpid(pid, &status, 0) == pid) record(status);
            pid = -1;
        }
        return exit_status;
    }

private:
    void record(int status) {
        if (WIFEXITED(status))
            exit_status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            exit_status = 128 + WTERMSIG(status);
        pid = -1;
    }
};

}  // namespace kelvo::test
