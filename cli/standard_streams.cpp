/*
 * Lets commands take "-" for a file: it leads to standard input or output, and any other path goes
 * on to the servo file functions. The streams are put in binary mode before the first byte moves,
 * and a failure comes back as a value for the caller to print. A block from standard input reaches
 * the caller's variable only once the input has ended with the right size.
 */
#include "cli/standard_streams.h"

#include <cerrno>
#include <cstdio>

namespace kelvo::cli {

std::string input_name(const std::string& path) { return is_standard_stream(path) ? "standard input" : path; }

std::string output_name(const std::string& path) {
    return is_standard_stream(path) ? "standard output" : path;
}

int read_standard_input(std::string& content, size_t limit) {
    use_binary_mode(stdin);
    content.clear();
    char chunk[4096];
    while (content.size() <= limit) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        content.append(chunk, n);
        if (n < sizeof chunk) break;
    }
    if (std::ferror(stdin)) return errno != 0 ? errno : EIO;
    // Whole chunks can overshoot: with a limit of 10 and 5000 bytes waiting, 4096 are read and cut
    // to 11.
    if (content.size() > limit + 1) content.resize(limit + 1);
    return 0;
}

FileResult read_servo(const std::string& path, ConfigBlock& block) {
    if (!is_standard_stream(path)) return read_servo_file(path, block);
    const std::string name = input_name(path);
    use_binary_mode(stdin);
    // All of the input is counted, so that a wrong size is named exactly;
    // only the block's bytes are kept.
    ConfigBlock got{};
    unsigned long long size = 0;
    uint8_t chunk[4096];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        // size + i is the byte's place in the whole input, so later chunks cannot overwrite the
        // block's start.
        for (size_t i = 0; i < n && size + i < got.size(); ++i) got[size + i] = chunk[i];
        size += n;
        if (n < sizeof chunk) break;
    }
    if (std::ferror(stdin))
        return {false, {FileStep::Read, FileWhy::Errno, name, errno != 0 ? errno : EIO, 0}};
    if (size != BlockSize) return {false, {FileStep::WrongSize, FileWhy::Errno, name, 0, size}};
    block = got;
    return {true};
}

FileResult write_servo(const std::string& path, const ConfigBlock& block) {
    if (!is_standard_stream(path)) return replace_servo_file(path, block);
    use_binary_mode(stdout);
    errno = 0;
    const bool written = std::fwrite(block.data(), 1, block.size(), stdout) == block.size();
    // fwrite may only fill the buffer; a full disk can first show in the flush.
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout))
        return {false, {FileStep::Write, FileWhy::Errno, output_name(path), errno != 0 ? errno : EIO, 0}};
    return {true};
}

}  // namespace kelvo::cli
