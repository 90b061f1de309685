#include "link/win32_serial.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "link/system_serial.h"
#include "link/text_util.h"
#include "link/win32_errno.h"

namespace kelvo {

namespace {

using Clock = std::chrono::steady_clock;

HANDLE as_handle(void* h) { return static_cast<HANDLE>(h); }

std::wstring wide_from_utf8(const std::string& text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(std::max(n, 0)), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string system_text(DWORD code) { return errno_text(errno_from_win32(code)); }

OpenResult failure(OpenError error, std::string message) {
    OpenResult r;
    r.error = error;
    r.message = std::move(message);
    return r;
}

OpenResult open_failure(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST: return failure(OpenError::NoSuchDevice, system_text(ERROR_FILE_NOT_FOUND));
        // A COM port held by another program refuses with "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY: return failure(OpenError::Busy, "the port is in use by another program");
        default: return failure(OpenError::Other, system_text(code));
    }
}

// A failed call on an open port that says the device has gone.
bool is_device_lost(DWORD code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_BAD_COMMAND || code == ERROR_DEVICE_REMOVED ||
           code == ERROR_INVALID_HANDLE || code == ERROR_GEN_FAILURE || code == ERROR_DEV_NOT_EXIST ||
           code == ERROR_FILE_NOT_FOUND || code == ERROR_NOT_READY;
}

}  // namespace

std::unique_ptr<SerialDevice> make_system_serial() { return std::make_unique<Win32Serial>(); }

Win32Serial::~Win32Serial() { close(); }

OpenResult Win32Serial::open(const std::string& path) {
    close();

    const std::wstring name = wide_from_utf8(path);
    // No sharing: the port is this program's alone while it is open.
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return open_failure(::GetLastError());

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) {
        const DWORD e = ::GetLastError();
        ::CloseHandle(h);
        return failure(OpenError::Other, path + " is not a serial device (" + system_text(e) + ")");
    }
    dcb.BaudRate = SerialBaud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // DTR and RTS held on while the port is open.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!::SetCommState(h, &dcb)) {
        const DWORD e = ::GetLastError();
        ::CloseHandle(h);
        return failure(OpenError::Other, "the port refused 115200 8N1: " + system_text(e));
    }
    ::SetupComm(h, SerialQueueSize, SerialQueueSize);
    // Reads return at once with what is there; a read left waiting for more
    // never completes under Wine.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    if (!::SetCommTimeouts(h, &timeouts) || !::SetCommMask(h, EV_RXCHAR)) {
        const DWORD e = ::GetLastError();
        ::CloseHandle(h);
        return failure(OpenError::Other, "the port refused its settings: " + system_text(e));
    }
    ::PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);

    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE read_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE write_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop || !read_event || !write_event) {
        const DWORD e = ::GetLastError();
        for (HANDLE x : {stop, read_event, write_event})
            if (x) ::CloseHandle(x);
        ::CloseHandle(h);
        return failure(OpenError::Other, "cannot create the port's events: " + system_text(e));
    }

    handle_ = h;
    stop_event_ = stop;
    read_event_ = read_event;
    write_event_ = write_event;
    path_ = path;
    in_head_ = in_count_ = 0;
    out_head_ = out_count_ = 0;
    writing_ = false;
    stopping_ = false;
    gone_ = false;
    open_ = true;
    reader_ = std::thread(&Win32Serial::reader_loop, this);
    writer_ = std::thread(&Win32Serial::writer_loop, this);
    return {};
}

void Win32Serial::close() {
    if (handle_ == nullptr) return;
    {
        std::lock_guard<std::mutex> in_lock(in_mutex_);
        std::lock_guard<std::mutex> out_lock(out_mutex_);
        stopping_ = true;
        open_ = false;
    }
    ::SetEvent(as_handle(stop_event_));
    in_ready_.notify_all();
    in_space_.notify_all();
    out_pending_.notify_all();
    out_empty_.notify_all();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();

    ::PurgeComm(as_handle(handle_), PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    ::CloseHandle(as_handle(handle_));
    for (void* e : {stop_event_, read_event_, write_event_}) ::CloseHandle(as_handle(e));
    handle_ = stop_event_ = read_event_ = write_event_ = nullptr;
    path_.clear();
    in_head_ = in_count_ = 0;
    out_head_ = out_count_ = 0;
    writing_ = false;
    gone_ = false;
    stopping_ = false;
}

bool Win32Serial::is_open() const { return open_; }

bool Win32Serial::gone() const { return gone_; }

void Win32Serial::mark_gone() {
    gone_ = true;
    { std::lock_guard<std::mutex> lock(in_mutex_); }
    in_ready_.notify_all();
    in_space_.notify_all();
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        out_head_ = out_count_ = 0;
        ++out_generation_;
    }
    out_empty_.notify_all();
    out_pending_.notify_all();
}

int Win32Serial::write(const uint8_t* data, int count) {
    if (data == nullptr || count <= 0 || !open_ || gone_) return 0;
    int taken = 0;
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        taken = std::min(count, SerialQueueSize - out_count_);
        for (int i = 0; i < taken; ++i) out_ring_[(out_head_ + out_count_ + i) % SerialQueueSize] = data[i];
        out_count_ += taken;
    }
    if (taken > 0) out_pending_.notify_one();
    return taken;
}

int Win32Serial::read(uint8_t* dest, int count) {
    if (dest == nullptr || count <= 0) return 0;
    int taken = 0;
    {
        std::lock_guard<std::mutex> lock(in_mutex_);
        taken = std::min(count, in_count_);
        for (int i = 0; i < taken; ++i) dest[i] = in_ring_[(in_head_ + i) % SerialQueueSize];
        in_head_ = (in_head_ + taken) % SerialQueueSize;
        in_count_ -= taken;
    }
    if (taken > 0) in_space_.notify_one();
    return taken;
}

int Win32Serial::bytes_waiting() const {
    std::lock_guard<std::mutex> lock(in_mutex_);
    return in_count_;
}

void Win32Serial::purge_input() {
    {
        std::lock_guard<std::mutex> lock(in_mutex_);
        if (handle_ != nullptr) ::PurgeComm(as_handle(handle_), PURGE_RXCLEAR);
        in_head_ = in_count_ = 0;
    }
    in_space_.notify_one();
}

void Win32Serial::purge_output() {
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        out_head_ = out_count_ = 0;
        ++out_generation_;
        if (handle_ != nullptr) {
            // PurgeComm's TXABORT leaves a pending write running under Wine;
            // cancelling the write itself stops it everywhere.
            if (writing_ && write_overlapped_ != nullptr)
                ::CancelIoEx(as_handle(handle_), static_cast<OVERLAPPED*>(write_overlapped_));
            ::PurgeComm(as_handle(handle_), PURGE_TXCLEAR);
        }
    }
    out_empty_.notify_all();
}

bool Win32Serial::drain() {
    if (!open_ || gone_) return false;
    COMSTAT stat{};
    DWORD errors = 0;
    DWORD driver_queued = 0;
    if (::ClearCommError(as_handle(handle_), &errors, &stat)) driver_queued = stat.cbOutQue;
    int queued = 0;
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        queued = out_count_;
    }
    // 10 bit times per byte at 115200 baud, plus a second of slack.
    const long long bytes = static_cast<long long>(queued) + driver_queued;
    const auto deadline = Clock::now() + std::chrono::microseconds(bytes * 10 * 1000000LL / SerialBaud) +
                          std::chrono::seconds(1);
    {
        std::unique_lock<std::mutex> lock(out_mutex_);
        const bool settled = out_empty_.wait_until(
            lock, deadline, [this] { return (out_count_ == 0 && !writing_) || gone_ || stopping_; });
        if (!settled || gone_ || stopping_) return false;
    }
    // Everything is with the driver; watch its queue empty, with a limit, as
    // a device that has gone may never let it.
    for (;;) {
        if (!::ClearCommError(as_handle(handle_), &errors, &stat)) {
            if (is_device_lost(::GetLastError())) {
                mark_gone();
                return false;
            }
            return true;  // no such query on this port: the queue was all we could see
        }
        if (stat.cbOutQue == 0) return true;
        if (gone_) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        auto step =
            std::chrono::microseconds(static_cast<long long>(stat.cbOutQue) * 10 * 1000000LL / SerialBaud);
        step = std::clamp(step, std::chrono::microseconds(200), std::chrono::microseconds(2000));
        std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
    }
}

bool Win32Serial::wait_for_input(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(in_mutex_);
    in_ready_.wait_until(lock, deadline, [this] { return in_count_ > 0 || gone_ || !open_ || stopping_; });
    return in_count_ > 0;
}

bool Win32Serial::take_queued_input() {
    HANDLE h = as_handle(handle_);
    for (;;) {
        bool arrived = false;
        {
            std::lock_guard<std::mutex> lock(in_mutex_);
            COMSTAT stat{};
            DWORD errors = 0;
            if (!::ClearCommError(h, &errors, &stat)) return !is_device_lost(::GetLastError());
            const DWORD room = DWORD(SerialQueueSize - in_count_);
            const DWORD want = std::min<DWORD>({stat.cbInQue, room, 1024});
            if (want == 0) return true;
            uint8_t chunk[1024];
            OVERLAPPED ov{};
            ov.hEvent = as_handle(read_event_);
            ::ResetEvent(ov.hEvent);
            DWORD got = 0;
            // Exactly what is queued, so the read completes at once.
            if (!::ReadFile(h, chunk, want, &got, &ov)) {
                const DWORD e = ::GetLastError();
                if (e != ERROR_IO_PENDING) return !is_device_lost(e);
                if (!::GetOverlappedResult(h, &ov, &got, TRUE)) {
                    const DWORD r = ::GetLastError();
                    if (r != ERROR_TIMEOUT && r != ERROR_OPERATION_ABORTED) return !is_device_lost(r);
                }
            }
            for (DWORD i = 0; i < got; ++i)
                in_ring_[(in_head_ + in_count_ + int(i)) % SerialQueueSize] = chunk[i];
            in_count_ += int(got);
            arrived = got > 0;
            if (got == 0) return true;
        }
        if (arrived) in_ready_.notify_all();
    }
}

void Win32Serial::reader_loop() {
    HANDLE h = as_handle(handle_);
    HANDLE stop = as_handle(stop_event_);
    OVERLAPPED ov{};
    ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ov.hEvent == nullptr) {
        mark_gone();
        return;
    }
    bool pending = false;
    DWORD mask = 0;
    while (!stopping_) {
        {
            // A full ring is left to fill the driver's buffer until the user
            // interface takes or purges bytes.
            std::unique_lock<std::mutex> lock(in_mutex_);
            in_space_.wait_for(lock, std::chrono::milliseconds(200),
                               [this] { return stopping_ || gone_ || in_count_ < SerialQueueSize; });
            if (stopping_ || gone_) break;
            if (in_count_ >= SerialQueueSize) continue;
        }
        if (!take_queued_input()) {
            mark_gone();
            break;
        }
        if (!pending) {
            ::ResetEvent(ov.hEvent);
            mask = 0;
            if (::WaitCommEvent(h, &mask, &ov)) continue;  // characters already there
            const DWORD e = ::GetLastError();
            if (e != ERROR_IO_PENDING) {
                if (is_device_lost(e)) {
                    mark_gone();
                    break;
                }
                // Not a lost device: look again shortly rather than spin.
                if (::WaitForSingleObject(stop, 5) == WAIT_OBJECT_0) break;
                continue;
            }
            pending = true;
            // Characters that came between the look above and the wait's
            // start would not signal it.
            if (!take_queued_input()) {
                mark_gone();
                break;
            }
        }
        HANDLE waits[2] = {ov.hEvent, stop};
        const DWORD w = ::WaitForMultipleObjects(2, waits, FALSE, 50);
        if (w == WAIT_OBJECT_0 + 1) break;
        if (w == WAIT_TIMEOUT) continue;
        DWORD ignored = 0;
        if (::GetOverlappedResult(h, &ov, &ignored, FALSE)) {
            pending = false;
            continue;
        }
        const DWORD e = ::GetLastError();
        // Wine may signal the wait before it is complete: not a lost device.
        if (e == ERROR_IO_INCOMPLETE) continue;
        pending = false;
        if (is_device_lost(e)) {
            mark_gone();
            break;
        }
    }
    if (pending) {
        ::CancelIo(h);
        DWORD ignored = 0;
        ::GetOverlappedResult(h, &ov, &ignored, TRUE);
    }
    ::CloseHandle(ov.hEvent);
}

void Win32Serial::writer_loop() {
    HANDLE h = as_handle(handle_);
    HANDLE stop = as_handle(stop_event_);
    uint8_t run_bytes[SerialQueueSize];
    std::unique_lock<std::mutex> lock(out_mutex_);
    while (!stopping_) {
        if (out_count_ == 0) {
            out_pending_.wait_for(lock, std::chrono::milliseconds(500),
                                  [this] { return stopping_ || gone_ || out_count_ > 0; });
            if (gone_) break;
            continue;
        }
        const int run = std::min(out_count_, SerialQueueSize - out_head_);
        std::copy_n(&out_ring_[out_head_], run, run_bytes);
        const unsigned generation = out_generation_;
        OVERLAPPED ov{};
        ov.hEvent = as_handle(write_event_);
        ::ResetEvent(ov.hEvent);
        writing_ = true;
        write_overlapped_ = &ov;
        lock.unlock();

        DWORD written = 0;
        bool ok = ::WriteFile(h, run_bytes, DWORD(run), &written, &ov) != 0;
        DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
        if (!ok && error == ERROR_IO_PENDING) {
            HANDLE waits[2] = {ov.hEvent, stop};
            if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) ::CancelIo(h);
            ok = ::GetOverlappedResult(h, &ov, &written, TRUE) != 0;
            error = ok ? ERROR_SUCCESS : ::GetLastError();
        }

        lock.lock();
        writing_ = false;
        write_overlapped_ = nullptr;
        if (generation == out_generation_ && written > 0) {
            out_head_ = (out_head_ + int(written)) % SerialQueueSize;
            out_count_ -= int(written);
        }
        if (out_count_ == 0) {
            out_head_ = 0;
            out_empty_.notify_all();
        }
        if (ok || error == ERROR_OPERATION_ABORTED || error == ERROR_TIMEOUT) continue;
        if (is_device_lost(error)) {
            lock.unlock();
            mark_gone();
            return;
        }
        // Any other refusal: try again shortly rather than spin.
        lock.unlock();
        ::WaitForSingleObject(stop, 5);
        lock.lock();
    }
    writing_ = false;
    out_empty_.notify_all();
}

}  // namespace kelvo
