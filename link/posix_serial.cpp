#include "link/posix_serial.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/text_util.h"
#include "link/com_ports.h"
#include "link/system_serial.h"

namespace kelvo {

namespace {

using Clock = std::chrono::steady_clock;

OpenError classify_open_errno(int e) {
    switch (e) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR: return OpenError::NoSuchDevice;
        case EACCES:
        case EPERM:
        case EROFS: return OpenError::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK: return OpenError::Busy;
        default: return OpenError::Other;
    }
}

OpenResult failure(OpenError error, std::string message) {
    OpenResult r;
    r.error = error;
    r.message = std::move(message);
    return r;
}

OpenResult failure_from_errno(int e) { return failure(classify_open_errno(e), errno_text(e)); }

bool is_device_lost_errno(int e) { return e == EIO || e == ENXIO || e == ENODEV || e == EPIPE || e == EBADF; }

}  // namespace

std::unique_ptr<SerialDevice> make_system_serial() { return std::make_unique<PosixSerial>(); }

std::string device_group(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->gr_name;
}

PosixSerial::~PosixSerial() { close(); }

OpenResult PosixSerial::open(const std::string& path) {
    close();

    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure_from_errno(errno);

    // flock refuses a second opener even for root, which TIOCEXCL does not.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return failure(OpenError::Busy, "the port is in use by another program");
        return failure_from_errno(e);
    }

    struct termios tio {};
    if (::tcgetattr(fd, &tio) != 0) {
        int e = errno;
        ::close(fd);
        if (e == ENOTTY || e == EINVAL) return failure(OpenError::Other, path + " is not a serial device");
        return failure_from_errno(e);
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN 1 makes a non-blocking read with nothing waiting fail with EAGAIN,
    // so a read of 0 bytes means the line hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B115200) != 0 || ::cfsetospeed(&tio, B115200) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        int e = errno;
        ::close(fd);
        return failure(OpenError::Other, "the port refused 115200 8N1: " + errno_text(e));
    }

    // Pseudo-terminals have no modem lines; their refusal is harmless.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);

    int stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd < 0) {
        int e = errno;
        ::close(fd);
        return failure(OpenError::Other, "cannot create the wake-up descriptor: " + errno_text(e));
    }

    if (::ioctl(fd, TIOCEXCL) != 0) {
        int e = errno;
        ::close(stop_fd);
        ::close(fd);
        return failure(OpenError::Other, "cannot take the port exclusively: " + errno_text(e));
    }
    ::tcflush(fd, TCIOFLUSH);

    fd_ = fd;
    stop_fd_ = stop_fd;
    path_ = path;
    queues_.reset();
    stopping_ = false;
    gone_ = false;
    open_ = true;
    reader_ = std::thread(&PosixSerial::reader_loop, this);
    writer_ = std::thread(&PosixSerial::writer_loop, this);
    return {};
}

void PosixSerial::close() {
    if (fd_ < 0) return;
    {
        std::lock_guard<std::mutex> in_lock(queues_.in_mutex);
        std::lock_guard<std::mutex> out_lock(queues_.out_mutex);
        stopping_ = true;
        open_ = false;
    }
    uint64_t one = 1;
    (void)!::write(stop_fd_, &one, sizeof one);
    queues_.wake_all();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();

    // Unsent output would make close() wait in the driver for it to go out.
    ::tcflush(fd_, TCIOFLUSH);
    // The exclusive flag outlives this descriptor on a pseudo-terminal; clear
    // it so the port can be opened again.
    (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    ::close(stop_fd_);
    fd_ = -1;
    stop_fd_ = -1;
    path_.clear();
    queues_.reset();
    gone_ = false;
    stopping_ = false;
}

bool PosixSerial::is_open() const { return open_; }

bool PosixSerial::gone() const { return gone_; }

void PosixSerial::mark_gone() {
    gone_ = true;
    queues_.device_gone();
}

int PosixSerial::write(const uint8_t* data, int count) {
    if (data == nullptr || count <= 0 || !open_ || gone_) return 0;
    return queues_.queue_output(data, count);
}

int PosixSerial::read(uint8_t* dest, int count) {
    if (dest == nullptr || count <= 0) return 0;
    return queues_.take_input(dest, count);
}

int PosixSerial::bytes_waiting() const { return queues_.input_count(); }

void PosixSerial::purge_input() {
    queues_.purge_input([this] {
        if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
    });
}

int PosixSerial::purge_input_counting() {
    int thrown = 0;
    queues_.purge_input([this, &thrown] {
        // Under the ring's lock, so that the reader takes nothing meanwhile:
        // what the driver holds is read out and counted, not flushed, since
        // a flush would also drop bytes on their way that no one has seen.
        thrown = queues_.in_count;
        if (fd_ < 0) return;
        uint8_t scratch[1024];
        for (;;) {
            const ssize_t n = ::read(fd_, scratch, sizeof scratch);
            if (n > 0) {
                thrown += int(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // EAGAIN: nothing more now; 0 or an error: the reader sees it
        }
    });
    return thrown;
}

void PosixSerial::purge_output() {
    queues_.purge_output([this] {
        if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
    });
}

bool PosixSerial::drain() {
    if (!open_ || gone_) return false;
    int driver_queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &driver_queued) != 0) driver_queued = 0;
    // The time to send it all, plus a second of slack.
    const long long bytes = static_cast<long long>(queues_.output_count()) + std::max(driver_queued, 0);
    const auto deadline = Clock::now() + serial_send_time(bytes) + std::chrono::seconds(1);
    if (!queues_.wait_output_sent(deadline, [this] { return gone_ || stopping_; })) return false;
    // The writer has handed everything to the driver; wait for the driver's
    // own queue, checking it now and then rather than trusting tcdrain, which
    // can hang on an unplugged USB adapter.
    for (;;) {
        int pending = 0;
        if (::ioctl(fd_, TIOCOUTQ, &pending) != 0) {
            if (is_device_lost_errno(errno)) {
                mark_gone();
                return false;
            }
            return true;  // no such query on this terminal: the queue was all we could see
        }
        if (pending <= 0) return true;
        if (gone_) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        auto step = serial_send_time(pending);
        step = std::clamp(step, std::chrono::microseconds(20), std::chrono::microseconds(2000));
        std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
    }
}

bool PosixSerial::wait_for_input(std::chrono::steady_clock::time_point deadline) {
    return queues_.wait_for_input(deadline, [this] { return gone_ || !open_ || stopping_; });
}

void PosixSerial::reader_loop() {
    while (!stopping_) {
        if (!queues_.wait_for_input_room([this] { return stopping_ || gone_; })) {
            if (stopping_ || gone_) break;
            continue;
        }
        struct pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        int r = ::poll(fds, 2, 500);
        if (r < 0) {
            if (errno == EINTR) continue;
            mark_gone();
            break;
        }
        if (r == 0) continue;
        if (fds[1].revents != 0) break;
        const short events = fds[0].revents;
        if (events & POLLNVAL) {
            mark_gone();
            break;
        }
        if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

        bool lost = false;
        queues_.fill_input([&](uint8_t* chunk, int room) {
            ssize_t n = ::read(fd_, chunk, static_cast<size_t>(room));
            if (n > 0) return static_cast<int>(n);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                lost = (events & (POLLHUP | POLLERR)) != 0;
            else
                lost = true;  // end of file (the line hung up) or a failed read
            return 0;
        });
        if (lost) {
            mark_gone();
            break;
        }
    }
}

void PosixSerial::writer_loop() {
    std::unique_lock<std::mutex> lock(queues_.out_mutex);
    while (!stopping_) {
        const int run = queues_.output_run_locked();
        if (run == 0) {
            queues_.wait_for_output_locked(lock, [this] { return stopping_ || gone_; });
            if (gone_) break;
            continue;
        }
        ssize_t n = ::write(fd_, &queues_.out_ring[queues_.out_head], static_cast<size_t>(run));
        if (n > 0) {
            queues_.consume_output_locked(static_cast<int>(n));
            continue;
        }
        const int e = errno;
        if (n < 0 && (e == EAGAIN || e == EINTR)) {
            lock.unlock();
            struct pollfd fds[2] = {{fd_, POLLOUT, 0}, {stop_fd_, POLLIN, 0}};
            int r = ::poll(fds, 2, 200);
            const bool hung_up = r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            if (hung_up) {
                mark_gone();
                return;
            }
            lock.lock();
            continue;
        }
        lock.unlock();
        mark_gone();
        return;
    }
}

}  // namespace kelvo
