/*
 * Gives a test a folder of its own and whole-file reads and writes to use in it. The constructor
 * settles path once and the destructor removes what stands there. Files are opened in binary, so
 * bytes pass unchanged both ways. The readers turn a failure into an empty result, while put
 * throws.
 */
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace kelvo::testing {

// A fresh folder under the system's temporary folder: create_directory
// makes it only when no such folder exists, so two tests never share one.
TempDir::TempDir(const std::string& what) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // sizeof counts the closing NUL: 36 characters make 37, and 37 - 2 = 35 is the last index,
    // since the distribution includes both ends.
    std::uniform_int_distribution<int> pick(0, int(sizeof Letters) - 2);
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "kelvo-" + what + "-";
        for (int i = 0; i < 6; ++i) name += Letters[pick(random)];
        const std::filesystem::path candidate = base / name;
        if (std::filesystem::create_directory(candidate, ec)) {
            path = candidate;
            return;
        }
        // False with ec clear means the name is taken, so another is tried; a real error would
        // meet the next name as well.
        if (ec) break;
    }
    // After 100 taken names ec is still clear, so file_exists is reported in its place.
    throw std::system_error(ec ? ec : std::make_error_code(std::errc::file_exists),
                            "cannot make a folder in " + base.string());
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    const std::string text = file_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<std::string> lines_of_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    // Only the LF is taken off, so a CR before it stays in the line. A last line without an LF
    // still counts.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void put(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Cleared so that an older failure is not reported as this one; if it is still 0 after a
    // failure, EIO stands in.
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so it must come before the check, or a late write
    // failure would go unseen.
    out.close();
    if (!out)
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot write " + path.string());
}

void put(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    put(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

}  // namespace kelvo::testing
