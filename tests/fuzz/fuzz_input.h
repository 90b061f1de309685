// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input that broke it as a crash file), a reader
// that takes the fuzz bytes apart into choices and pieces, and a folder for
// the files a target writes.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Stops the run when cond is false, naming the check and its line.
#define KELVO_FUZZ_CHECK(cond)                                                            \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace kelvo::fuzz {

// The fuzz bytes, taken from the front. Past the end every byte is 0 and
// every piece empty, so a target never needs to check what is left.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    size_t left() const { return empty() ? 0 : size_ - at_; }

    uint8_t byte() { return empty() ? 0 : data_[at_++]; }

    // A choice among count (count > 0).
    size_t pick(size_t count) { return byte() % count; }

    // The next count bytes, fewer at the end.
    std::vector<uint8_t> bytes(size_t count) {
        const size_t n = count < left() ? count : left();
        std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

    std::string_view text(size_t count) {
        const size_t n = count < left() ? count : left();
        const std::string_view out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

    // Everything up to the next '\n' (taken, not returned), or to the end.
    std::string_view line() {
        const size_t start = at_;
        while (!empty() && data_[at_] != '\n') ++at_;
        const std::string_view out(reinterpret_cast<const char*>(data_ + start), at_ - start);
        if (!empty()) ++at_;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A folder for the files of one input, removed with them when the object
// goes (libFuzzer ends without running exit handlers, so nothing lasts
// longer than an input). In memory where the system has such a folder, so
// that flushing a save costs nothing.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm", ec)
                                                 ? "/dev/shm"
                                                 : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "kelvo-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path / name; }

    std::filesystem::path path;
};

}  // namespace kelvo::fuzz
