/*
 * Reads and replaces servo files of one 32-byte ConfigBlock, turning each failure into a
 * FileResult with an English text, an error number and the problem itself. The strict reader
 * accepts exactly 32 bytes and hands over the block only on success. The prefix reader takes what
 * is there, leaves zeros for the rest and can report the extent found. Replacement is left to
 * replace_file, whose error number is wrapped in the same way.
 */
#include "app/servo_file.h"

#include "app/file_io.h"
#include "app/text_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kelvo {

namespace {

FileResult failed(const FileProblem& problem, int err) {
    return {false, file_problem_text(problem, LanguageEnglish), err, problem};
}

FileResult failure(FileStep step, const std::string& path, int err) {
    return failed({step, FileWhy::Errno, path, err, 0}, err);
}

// The error number is 0 because no system call failed; the size found travels in the problem
// instead.
FileResult wrong_size(const std::string& path, off_t size) {
    static_assert(BlockSize == 32, "the texts name a servo file's size");
    return failed({FileStep::WrongSize, FileWhy::Errno, path, 0, static_cast<unsigned long long>(size)}, 0);
}

}  // namespace

FileResult read_servo_file(const std::string& path, ConfigBlock& block) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the open;
    // it is refused below as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(FileStep::Open, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved first, since close may overwrite it.
        const int err = errno;
        ::close(fd);
        return failure(FileStep::Read, path, err);
    }
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failure(FileStep::Read, path, EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed({FileStep::Read, FileWhy::NotRegular, path, 0, 0}, 0);
    }
    // The size decides before anything is read, so a large file is never
    // taken into memory.
    if (st.st_size != off_t(BlockSize)) {
        ::close(fd);
        return wrong_size(path, st.st_size);
    }
    // Reading into a local block keeps the caller's block unchanged if a later step fails.
    ConfigBlock got_block{};
    size_t got = 0;
    while (got < got_block.size()) {
        const ssize_t n = ::read(fd, got_block.data() + got, got_block.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return failure(FileStep::Read, path, err);
        }
        if (n == 0) break;
        got += size_t(n);
    }
    // The file may have changed since its size was taken: it must still end
    // after the 32nd byte.
    ssize_t more = 0;
    if (got == got_block.size()) {
        uint8_t next = 0;
        do more = ::read(fd, &next, 1);
        while (more < 0 && errno == EINTR);
    }
    if (more < 0) {
        const int err = errno;
        ::close(fd);
        return failure(FileStep::Read, path, err);
    }
    if (more > 0) {
        // A 33rd byte was read, so at least 33 is reported even if the file has shrunk again. A
        // file now 40 bytes long reports 40.
        off_t now = off_t(BlockSize) + 1;
        if (::fstat(fd, &st) == 0) now = std::max(st.st_size, now);
        ::close(fd);
        return wrong_size(path, now);
    }
    ::close(fd);
    // The file shrank after the size check; if it ended after 20 bytes, 20 is reported.
    if (got < got_block.size()) return wrong_size(path, off_t(got));
    block = got_block;
    return {true, {}};
}

FileResult read_servo_file_prefix(const std::string& path, ConfigBlock& block, ServoFileExtent* extent) {
    // Clearing before the open means that a failed open leaves zeros too, and that a short file
    // needs no padding afterwards.
    block.fill(0);
    if (extent) *extent = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(FileStep::Open, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failure(FileStep::Read, path, EISDIR);
    }
    size_t got = 0;
    while (got < block.size()) {
        const ssize_t n = ::read(fd, block.data() + got, block.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            // Earlier reads may have filled part of the block, so it is cleared again.
            block.fill(0);
            return failure(FileStep::Read, path, err);
        }
        if (n == 0) break;
        got += size_t(n);
    }
    if (extent) {
        // One byte more tells whether the file is longer than the block.
        ssize_t n = 0;
        uint8_t next = 0;
        // A 20-byte file gives {20, false}, a 32-byte one {32, false} and a 40-byte one {32,
        // true}. Without extent this probe is skipped, so an error past the block goes unnoticed.
        if (got == block.size()) {
            do n = ::read(fd, &next, 1);
            while (n < 0 && errno == EINTR);
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            block.fill(0);
            return failure(FileStep::Read, path, err);
        }
        *extent = {got, n > 0};
    }
    ::close(fd);
    return {true, {}};
}

FileResult replace_servo_file(const std::string& path, const ConfigBlock& block) {
    const int err =
        replace_file(path, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    if (err != 0) return failure(FileStep::Write, path, err);
    return {true, {}};
}

}  // namespace kelvo
