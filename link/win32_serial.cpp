#include "link/win32_serial.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/text_util.h"
#include "base/win32_errno.h"
#include "link/system_serial.h"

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
    queues_.reset();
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
        std::lock_guard<std::mutex> in_lock(queues_.in_mutex);
        std::lock_guard<std::mutex> out_lock(queues_.out_mutex);
        stopping_ = true;
        open_ = false;
    }
    ::SetEvent(as_handle(stop_event_));
    queues_.wake_all();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();

    ::PurgeComm(as_handle(handle_), PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    ::CloseHandle(as_handle(handle_));
    for (void* e : {stop_event_, read_event_, write_event_}) ::CloseHandle(as_handle(e));
    handle_ = stop_event_ = read_event_ = write_event_ = nullptr;
    path_.clear();
    queues_.reset();
    gone_ = false;
    stopping_ = false;
}

bool Win32Serial::is_open() const { return open_; }

bool Win32Serial::gone() const { return gone_; }

void Win32Serial::mark_gone() {
    gone_ = true;
    queues_.device_gone();
}

int Win32Serial::write(const uint8_t* data, int count) {
    if (data == nullptr || count <= 0 || !open_ || gone_) return 0;
    return queues_.queue_output(data, count);
}

int Win32Serial::read(uint8_t* dest, int count) {
    if (dest == nullptr || count <= 0) return 0;
    return queues_.take_input(dest, count);
}

int Win32Serial::bytes_waiting() const { return queues_.input_count(); }

void Win32Serial::purge_input() {
    queues_.purge_input([this] {
        if (handle_ != nullptr) ::PurgeComm(as_handle(handle_), PURGE_RXCLEAR);
    });
}

void Win32Serial::purge_output() {
    queues_.purge_output([this] {
        if (handle_ == nullptr) return;
        // PurgeComm's TXABORT leaves a pending write running under Wine;
        // cancelling the write itself stops it everywhere.
        if (queues_.writing && write_overlapped_ != nullptr)
            ::CancelIoEx(as_handle(handle_), static_cast<OVERLAPPED*>(write_overlapped_));
        ::PurgeComm(as_handle(handle_), PURGE_TXCLEAR);
    });
}

bool Win32Serial::drain() {
    if (!open_ || gone_) return false;
    COMSTAT stat{};
    DWORD errors = 0;
    DWORD driver_queued = 0;
    if (::ClearCommError(as_handle(handle_), &errors, &stat)) driver_queued = stat.cbOutQue;
    // The time to send it all, plus a second of slack.
    const long long bytes = static_cast<long long>(queues_.output_count()) + driver_queued;
    const auto deadline = Clock::now() + serial_send_time(bytes) + std::chrono::seconds(1);
    if (!queues_.wait_output_sent(deadline, [this] { return gone_ || stopping_; })) return false;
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
        auto step = serial_send_time(stat.cbOutQue);
        step = std::clamp(step, std::chrono::microseconds(200), std::chrono::microseconds(2000));
        std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
    }
}

bool Win32Serial::wait_for_input(std::chrono::steady_clock::time_point deadline) {
    return queues_.wait_for_input(deadline, [this] { return gone_ || !open_ || stopping_; });
}

bool Win32Serial::take_queued_input() {
    HANDLE h = as_handle(handle_);
    for (;;) {
        bool lost = false;
        const int got = queues_.fill_input([&](uint8_t* chunk, int room) -> int {
            COMSTAT stat{};
            DWORD errors = 0;
            if (!::ClearCommError(h, &errors, &stat)) {
                lost = is_device_lost(::GetLastError());
                return 0;
            }
            const DWORD want = std::min<DWORD>(stat.cbInQue, DWORD(room));
            if (want == 0) return 0;
            OVERLAPPED ov{};
            ov.hEvent = as_handle(read_event_);
            ::ResetEvent(ov.hEvent);
            DWORD received = 0;
            // Exactly what is queued, so the read completes at once.
            if (!::ReadFile(h, chunk, want, &received, &ov)) {
                const DWORD e = ::GetLastError();
                if (e != ERROR_IO_PENDING) {
                    lost = is_device_lost(e);
                    return 0;
                }
                if (!::GetOverlappedResult(h, &ov, &received, TRUE)) {
                    const DWORD r = ::GetLastError();
                    if (r != ERROR_TIMEOUT && r != ERROR_OPERATION_ABORTED) {
                        lost = is_device_lost(r);
                        return 0;
                    }
                }
            }
            return int(received);
        });
        if (lost) return false;
        if (got == 0) return true;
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
        if (!queues_.wait_for_input_room([this] { return stopping_ || gone_; })) {
            if (stopping_ || gone_) break;
            continue;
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
    std::unique_lock<std::mutex> lock(queues_.out_mutex);
    while (!stopping_) {
        const int run = queues_.output_run_locked();
        if (run == 0) {
            queues_.wait_for_output_locked(lock, [this] { return stopping_ || gone_; });
            if (gone_) break;
            continue;
        }
        std::copy_n(&queues_.out_ring[queues_.out_head], run, run_bytes);
        const unsigned generation = queues_.out_generation;
        OVERLAPPED ov{};
        ov.hEvent = as_handle(write_event_);
        ::ResetEvent(ov.hEvent);
        queues_.writing = true;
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
        queues_.writing = false;
        write_overlapped_ = nullptr;
        // After a purge the run's bytes are no longer the queue's.
        queues_.consume_output_locked(generation == queues_.out_generation ? int(written) : 0);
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
    queues_.writing = false;
    queues_.out_empty.notify_all();
}

}  // namespace kelvo
