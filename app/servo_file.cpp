#include "app/servo_file.h"

#include "app/file_io.h"
#include "link/text_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvo {

namespace {

FileResult failure(const std::string& what, const std::string& path, int err) {
    return {false, what + " " + path + ": " + errno_text(err), err};
}

}  // namespace

FileResult read_servo_file(const std::string& path, ConfigBlock& block, ServoFileExtent* extent) {
    block.fill(0);
    if (extent) *extent = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure("cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failure("cannot read", path, EISDIR);
    }
    size_t got = 0;
    while (got < block.size()) {
        const ssize_t n = ::read(fd, block.data() + got, block.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            block.fill(0);
            return failure("cannot read", path, err);
        }
        if (n == 0) break;
        got += size_t(n);
    }
    if (extent) {
        // One byte more tells whether the file is longer than the block.
        ssize_t n = 0;
        uint8_t next = 0;
        if (got == block.size()) {
            do n = ::read(fd, &next, 1);
            while (n < 0 && errno == EINTR);
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            block.fill(0);
            return failure("cannot read", path, err);
        }
        *extent = {got, n > 0};
    }
    ::close(fd);
    return {true, {}};
}

FileResult write_servo_file(const std::string& path, const ConfigBlock& block) {
    // Open without truncating, so that a longer file keeps what follows the
    // block; create it when it does not exist.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failure("cannot write", path, errno);
    if (!write_all(fd, block.data(), block.size())) {
        const int err = errno;
        ::close(fd);
        return failure("cannot write", path, err);
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int err = errno;
        ::close(fd);
        return failure("cannot write", path, err);
    }
    if (::close(fd) != 0) return failure("cannot write", path, errno);
    return {true, {}};
}

FileResult replace_servo_file(const std::string& path, const ConfigBlock& block) {
    const int err =
        replace_file(path, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    if (err != 0) return failure("cannot write", path, err);
    return {true, {}};
}

}  // namespace kelvo
