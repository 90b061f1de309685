/*
 * Moves a servo block or a text through standard input and output, and hands paths other than "-"
 * to the file functions. A servo is read in short waits with the interrupt looked at before each,
 * and reaches the caller's block only once its size is exact.
 */
#include "cli/standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/interrupt.h"
#include "cli/platform.h"

namespace kelvo::cli {

std::string input_name(const std::string& path) { return is_standard_stream(path) ? "standard input" : path; }

std::string output_name(const std::string& path) {
    return is_standard_stream(path) ? "standard output" : path;
}

int read_standard_input(std::string& content, size_t limit) {
    use_binary_mode(stdin);
    content.clear();
    char chunk[4096];
    // With a limit of 5000, two full chunks make 8192 bytes and end the loop; the cut below then
    // leaves 5001.
    while (content.size() <= limit) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        content.append(chunk, n);
        if (n < sizeof chunk) break;
    }
    if (std::ferror(stdin)) return errno != 0 ? errno : EIO;
    if (content.size() > limit + 1) content.resize(limit + 1);
    return 0;
}

FileResult read_servo(const std::string& path, ConfigBlock& block, const StopOnInterrupt* interrupt) {
    if (!is_standard_stream(path)) return read_servo_file(path, block);
    const std::string name = input_name(path);
    const auto stopped = [&] { return FileResult{false, {FileStep::Read, FileWhy::Errno, name, EINTR, 0}}; };
    // One byte past the block tells that the input is longer.
    char got[BlockSize + 1];
    size_t size = 0;
    while (size < sizeof got) {
        if (interrupt != nullptr && interrupt->interrupted()) return stopped();
        // A wait that brings nothing returns 0, which leaves size as it is and leads back to the
        // interrupt check.
        const long long n = read_input(std::chrono::milliseconds(20), got + size, sizeof got - size);
        if (n == InputFailed) {
            // Kept now, since the wait for a signal below could change errno.
            const int err = errno != 0 ? errno : EIO;
            if (interrupt != nullptr && interrupt->interrupted_within(SignalAfterEnd)) return stopped();
            return {false, {FileStep::Read, FileWhy::Errno, name, err, 0}};
        }
        if (n == InputEnded) break;
        size += size_t(n);
    }
    // An end after 5 bytes, say, may come from a writer ended by the same signal, so the interrupt
    // is reported ahead of a wrong size.
    if (size < BlockSize && interrupt != nullptr && interrupt->interrupted_within(SignalAfterEnd))
        return stopped();
    if (size > BlockSize) return {false, {FileStep::WrongSize, FileWhy::TooLarge, name, 0, BlockSize}};
    if (size != BlockSize) return {false, {FileStep::WrongSize, FileWhy::Errno, name, 0, size}};
    std::copy(got, got + BlockSize, block.begin());
    return {true};
}

FileResult write_servo(const std::string& path, const ConfigBlock& block) {
    if (!is_standard_stream(path)) return replace_servo_file(path, block);
    use_binary_mode(stdout);
    // Cleared so that an older error is not reported as this write's.
    errno = 0;
    const bool written = std::fwrite(block.data(), 1, block.size(), stdout) == block.size();
    // Bytes still in the buffer can fail as late as the flush, as on a full disk.
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout))
        return {false, {FileStep::Write, FileWhy::Errno, output_name(path), errno != 0 ? errno : EIO, 0}};
    return {true};
}

}  // namespace kelvo::cli
