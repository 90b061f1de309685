#include "files/servo_file.h"

#include "files/file_io.h"

#include <algorithm>
#include <cerrno>

namespace kelvo {

namespace {

FileResult failed(const FileProblem& problem) { return {false, problem}; }

FileResult failure(FileStep step, const std::string& path, int err) {
    return failed({step, FileWhy::Errno, path, err, 0});
}

FileResult wrong_size(const std::string& path, unsigned long long size) {
    static_assert(BlockSize == 32, "the texts name a servo file's size");
    return failed({FileStep::WrongSize, FileWhy::Errno, path, 0, size});
}

}  // namespace

FileResult read_servo_file(const std::string& path, ConfigBlock& block) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the open;
    // it is refused below as not a regular file.
    FileFacts facts;
    FileProblem problem;
    const int fd = open_regular_file(path, facts, problem);
    if (fd < 0) return failed(problem);
    // The size decides before anything is read, so a large file is never
    // taken into memory.
    if (facts.size != BlockSize) {
        close_file(fd);
        return wrong_size(path, facts.size);
    }
    ConfigBlock got_block{};
    const long long got = read_full(fd, got_block.data(), got_block.size());
    if (got < 0) {
        const int err = errno;
        close_file(fd);
        return failure(FileStep::Read, path, err);
    }
    // The file may have changed since its size was taken: it must still end
    // after the 32nd byte.
    long long more = 0;
    if (size_t(got) == got_block.size()) {
        uint8_t next = 0;
        more = read_some(fd, &next, 1);
    }
    if (more < 0) {
        const int err = errno;
        close_file(fd);
        return failure(FileStep::Read, path, err);
    }
    if (more > 0) {
        unsigned long long now = BlockSize + 1;
        if (file_facts(fd, facts)) now = std::max(facts.size, now);
        close_file(fd);
        return wrong_size(path, now);
    }
    close_file(fd);
    if (size_t(got) < got_block.size()) return wrong_size(path, (unsigned long long)got);
    block = got_block;
    return {true};
}

FileResult read_servo_file_prefix(const std::string& path, ConfigBlock& block, ServoFileExtent* extent) {
    block.fill(0);
    if (extent) *extent = {};
    const int fd = open_for_reading(utf8_path(path));
    if (fd < 0) return failure(FileStep::Open, path, errno);
    FileFacts facts;
    if (file_facts(fd, facts) && facts.directory) {
        close_file(fd);
        return failure(FileStep::Read, path, EISDIR);
    }
    const long long read = read_full(fd, block.data(), block.size());
    if (read < 0) {
        const int err = errno;
        close_file(fd);
        block.fill(0);
        return failure(FileStep::Read, path, err);
    }
    const size_t got = size_t(read);
    if (extent) {
        // One byte more tells whether the file is longer than the block.
        long long n = 0;
        uint8_t next = 0;
        if (got == block.size()) n = read_some(fd, &next, 1);
        if (n < 0) {
            const int err = errno;
            close_file(fd);
            block.fill(0);
            return failure(FileStep::Read, path, err);
        }
        *extent = {got, n > 0};
    }
    close_file(fd);
    return {true};
}

FileResult replace_servo_file(const std::string& path, const ConfigBlock& block) {
    if (is_read_only(utf8_path(path))) return failed({FileStep::Write, FileWhy::ReadOnly, path, 0, 0});
    const int err = replace_file(utf8_path(path),
                                 std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    if (err != 0) return failure(FileStep::Write, path, err);
    return {true};
}

}  // namespace kelvo
