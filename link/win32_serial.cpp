#include "link/win32_serial.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "base/text_util.h"
#include "base/win32_errno.h"
#include "link/serial_queues.h"
#include "link/system_serial.h"
#include "link/win32_port_calls.h"

namespace kelvo {

namespace {

using Clock = std::chrono::steady_clock;

// How long an overlapped operation that should finish at once (a read of
// bytes already queued) may take.
constexpr DWORD CompletionWaitMs = 500;
// How long a cancelled operation may take to end.
constexpr DWORD CancelWaitMs = 500;
// How often a waiting thread looks at the stop flag.
constexpr DWORD PollMs = 50;
// How long close() waits for both threads before leaving them to end alone.
constexpr DWORD ThreadsWaitMs = 2000;
// How long close() tries for a queue's lock, which a thread held inside the
// driver may keep.
constexpr auto LockWait = std::chrono::milliseconds(100);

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

// One overlapped operation with everything the driver may write to while it
// runs: the OVERLAPPED, its event, the event mask of a WaitCommEvent and the
// bytes of a read or a write. Held on the heap, so that an operation the
// driver never finishes can be left to it whole.
struct IoSlot {
    OVERLAPPED ov{};
    DWORD mask = 0;
    uint8_t bytes[SerialQueueSize]{};
};

// Owns a slot until it is left to a driver that never finished with it; that
// slot is never freed, as the driver may still write to it.
class SlotOwner {
public:
    SlotOwner() : slot_(new IoSlot) { slot_->ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~SlotOwner() {
        if (slot_ == nullptr) return;
        if (slot_->ov.hEvent != nullptr) ::CloseHandle(slot_->ov.hEvent);
        delete slot_;
    }
    SlotOwner(const SlotOwner&) = delete;
    SlotOwner& operator=(const SlotOwner&) = delete;

    bool ok() const { return slot_ != nullptr && slot_->ov.hEvent != nullptr; }
    IoSlot& operator*() const { return *slot_; }
    IoSlot* operator->() const { return slot_; }
    // A fresh operation: the OVERLAPPED cleared, its event reset.
    OVERLAPPED* start() {
        const HANDLE event = slot_->ov.hEvent;
        slot_->ov = OVERLAPPED{};
        slot_->ov.hEvent = event;
        ::ResetEvent(event);
        return &slot_->ov;
    }
    // The driver keeps the slot; a new one takes its place for what follows.
    void abandon() {
        slot_ = new IoSlot;
        slot_->ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }

private:
    IoSlot* slot_;
};

// Takes a mutex within LockWait; false when a thread keeps it longer.
bool lock_within(std::mutex& m) {
    const auto deadline = Clock::now() + LockWait;
    while (!m.try_lock()) {
        if (Clock::now() >= deadline) return false;
        ::Sleep(1);
    }
    return true;
}

}  // namespace

struct Win32Serial::Line {
    explicit Line(std::shared_ptr<const Win32PortCalls> c) : calls(std::move(c)) {}
    ~Line() {
        if (handle != INVALID_HANDLE_VALUE) {
            calls->purge_comm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
            calls->close_handle(handle);
        }
        for (HANDLE e : {stop_event, reader_done, writer_done})
            if (e != nullptr) ::CloseHandle(e);
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Waits for an operation started on slot, then takes its result: true with
    // transferred set when it completed, false with error set when it failed.
    // One that has not ended within wait_ms is cancelled; one that has not
    // ended within CancelWaitMs of that is left to the driver (error
    // ERROR_OPERATION_ABORTED, abandoned set).
    bool finish(SlotOwner& slot, DWORD wait_ms, DWORD& transferred, DWORD& error, bool& abandoned) {
        abandoned = false;
        transferred = 0;
        auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
        bool cancelled = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            ::WaitForSingleObject(slot->ov.hEvent, DWORD(std::max<long long>(left.count(), 0)));
            if (calls->get_overlapped_result(handle, &slot->ov, &transferred, FALSE)) return true;
            error = ::GetLastError();
            if (error != ERROR_IO_INCOMPLETE) return false;
            // Wine may signal the event a moment before the operation is complete.
            if (Clock::now() < deadline) {
                ::Sleep(1);
                continue;
            }
            if (cancelled) {
                slot.abandon();
                abandoned = true;
                error = ERROR_OPERATION_ABORTED;
                return false;
            }
            calls->cancel_io_ex(handle, &slot->ov);
            cancelled = true;
            deadline = Clock::now() + std::chrono::milliseconds(CancelWaitMs);
        }
    }

    void mark_gone() {
        gone = true;
        queues.device_gone();
    }

    // Reads what the driver holds into the ring; false when the port has gone.
    bool take_queued_input(SlotOwner& slot) {
        for (;;) {
            bool lost = false;
            const int got = queues.fill_input([&](uint8_t* chunk, int room) -> int {
                COMSTAT stat{};
                DWORD errors = 0;
                if (!calls->clear_comm_error(handle, &errors, &stat)) {
                    lost = is_device_lost(::GetLastError());
                    return 0;
                }
                const DWORD want = std::min<DWORD>(stat.cbInQue, DWORD(room));
                if (want == 0) return 0;
                OVERLAPPED* ov = slot.start();
                DWORD received = 0;
                // Exactly what is queued, so the read completes at once.
                if (!calls->read_file(handle, slot->bytes, want, &received, ov)) {
                    DWORD e = ::GetLastError();
                    if (e != ERROR_IO_PENDING) {
                        lost = is_device_lost(e);
                        return 0;
                    }
                    bool abandoned = false;
                    if (!finish(slot, CompletionWaitMs, received, e, abandoned)) {
                        // A driver that does not hand over bytes it holds is
                        // of no more use.
                        lost = abandoned ||
                               (e != ERROR_TIMEOUT && e != ERROR_OPERATION_ABORTED && is_device_lost(e));
                        return 0;
                    }
                }
                const int n = std::min(int(received), room);
                std::copy_n(slot->bytes, n, chunk);
                return n;
            });
            if (lost) return false;
            if (got == 0) return true;
        }
    }

    std::shared_ptr<const Win32PortCalls> calls;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE stop_event = nullptr;   // manual-reset, set to wake both threads for closing
    HANDLE reader_done = nullptr;  // set by each thread as it ends
    HANDLE writer_done = nullptr;
    std::atomic<bool> open{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> gone{false};
    // The input ring and output queue. The writer copies a run out and writes
    // it without queues.out_mutex, marking it with queues.writing and the
    // generation.
    SerialQueues queues;
    OVERLAPPED* write_in_flight = nullptr;  // under queues.out_mutex, for purge_output
};

std::unique_ptr<SerialDevice> make_system_serial() { return std::make_unique<Win32Serial>(); }

Win32Serial::Win32Serial() : calls_(std::make_shared<Win32PortCalls>()) {}

Win32Serial::Win32Serial(const Win32PortCalls& calls) : calls_(std::make_shared<Win32PortCalls>(calls)) {}

Win32Serial::~Win32Serial() { close(); }

OpenResult Win32Serial::open(const std::string& path) {
    close();
    const Win32PortCalls& calls = *calls_;

    const std::wstring name = wide_from_utf8(path);
    // No sharing: the port is this program's alone while it is open.
    HANDLE h = calls.create_file(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return open_failure(::GetLastError());
    auto line = std::make_shared<Line>(calls_);
    line->handle = h;  // closed with the line from here on

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!calls.get_comm_state(h, &dcb)) {
        const DWORD e = ::GetLastError();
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
    if (!calls.set_comm_state(h, &dcb)) {
        const DWORD e = ::GetLastError();
        return failure(OpenError::Other, "the port refused 115200 8N1: " + system_text(e));
    }
    calls.setup_comm(h, SerialQueueSize, SerialQueueSize);
    // Reads return at once with what is there; a read left waiting for more
    // never completes under Wine.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    if (!calls.set_comm_timeouts(h, &timeouts) || !calls.set_comm_mask(h, EV_RXCHAR)) {
        const DWORD e = ::GetLastError();
        return failure(OpenError::Other, "the port refused its settings: " + system_text(e));
    }
    calls.purge_comm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);

    line->stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    line->reader_done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    line->writer_done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!line->stop_event || !line->reader_done || !line->writer_done) {
        const DWORD e = ::GetLastError();
        return failure(OpenError::Other, "cannot create the port's events: " + system_text(e));
    }

    line->open = true;
    line_ = line;
    path_ = path;
    reader_ = std::thread(&Win32Serial::reader_loop, line);
    writer_ = std::thread(&Win32Serial::writer_loop, line);
    return {};
}

void Win32Serial::close() {
    if (line_ == nullptr) return;
    const std::shared_ptr<Line> line = std::move(line_);
    path_.clear();
    // The flags under both locks (in first), so that no waiting thread misses
    // them; a lock a thread keeps inside the driver is not waited for, as the
    // threads' waits on the queues end by themselves within half a second.
    const bool in_locked = lock_within(line->queues.in_mutex);
    const bool out_locked = lock_within(line->queues.out_mutex);
    line->stopping = true;
    line->open = false;
    if (out_locked) line->queues.out_mutex.unlock();
    if (in_locked) line->queues.in_mutex.unlock();
    ::SetEvent(line->stop_event);
    line->queues.wake_all();

    // The threads end within a cancel's wait of the stop; a thread the driver
    // holds longer is left to end alone, with its own share of the line.
    const HANDLE done[2] = {line->reader_done, line->writer_done};
    ::WaitForMultipleObjects(2, done, TRUE, ThreadsWaitMs);
    for (auto [thread, event] :
         {std::pair{&reader_, line->reader_done}, std::pair{&writer_, line->writer_done}}) {
        if (!thread->joinable()) continue;
        if (::WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
            thread->join();
        else
            thread->detach();
    }
    // The port's handle closes with the last share of the line.
}

bool Win32Serial::is_open() const { return line_ != nullptr && line_->open; }

bool Win32Serial::gone() const { return line_ != nullptr && line_->gone; }

int Win32Serial::write(const uint8_t* data, int count) {
    if (data == nullptr || count <= 0 || line_ == nullptr || !line_->open || line_->gone) return 0;
    return line_->queues.queue_output(data, count);
}

int Win32Serial::read(uint8_t* dest, int count) {
    if (dest == nullptr || count <= 0 || line_ == nullptr) return 0;
    return line_->queues.take_input(dest, count);
}

int Win32Serial::bytes_waiting() const { return line_ == nullptr ? 0 : line_->queues.input_count(); }

void Win32Serial::purge_input() {
    if (line_ == nullptr) return;
    Line& line = *line_;
    line.queues.purge_input([&line] { line.calls->purge_comm(line.handle, PURGE_RXCLEAR); });
}

void Win32Serial::purge_output() {
    if (line_ == nullptr) return;
    Line& line = *line_;
    line.queues.purge_output([&line] {
        // PurgeComm's TXABORT leaves a pending write running under Wine;
        // cancelling the write itself stops it everywhere.
        if (line.queues.writing && line.write_in_flight != nullptr)
            line.calls->cancel_io_ex(line.handle, line.write_in_flight);
        line.calls->purge_comm(line.handle, PURGE_TXCLEAR);
    });
}

bool Win32Serial::drain() {
    if (line_ == nullptr || !line_->open || line_->gone) return false;
    Line& line = *line_;
    COMSTAT stat{};
    DWORD errors = 0;
    DWORD driver_queued = 0;
    if (line.calls->clear_comm_error(line.handle, &errors, &stat)) driver_queued = stat.cbOutQue;
    // The time to send it all, plus a second of slack.
    const long long bytes = static_cast<long long>(line.queues.output_count()) + driver_queued;
    const auto deadline = Clock::now() + serial_send_time(bytes) + std::chrono::seconds(1);
    if (!line.queues.wait_output_sent(deadline, [&line] { return line.gone || line.stopping; })) return false;
    // Everything is with the driver; watch its queue empty, with a limit, as
    // a device that has gone may never let it.
    for (;;) {
        if (!line.calls->clear_comm_error(line.handle, &errors, &stat)) {
            if (is_device_lost(::GetLastError())) {
                line.mark_gone();
                return false;
            }
            return true;  // no such query on this port: the queue was all we could see
        }
        if (stat.cbOutQue == 0) return true;
        if (line.gone) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        auto step = serial_send_time(stat.cbOutQue);
        step = std::clamp(step, std::chrono::microseconds(200), std::chrono::microseconds(2000));
        std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
    }
}

bool Win32Serial::wait_for_input(std::chrono::steady_clock::time_point deadline) {
    if (line_ == nullptr) return false;
    Line& line = *line_;
    return line.queues.wait_for_input(deadline, [&line] { return line.gone || !line.open || line.stopping; });
}

// The thread's own share of the line, taken by value so that the line
// outlives a close() that stops waiting for this thread.
void Win32Serial::reader_loop(std::shared_ptr<Line> shared) {  // NOLINT(performance-unnecessary-value-param)
    Line& line = *shared;
    const HANDLE h = line.handle;
    SlotOwner wait_slot;
    SlotOwner read_slot;
    if (!wait_slot.ok() || !read_slot.ok()) {
        line.mark_gone();
        ::SetEvent(line.reader_done);
        return;
    }
    bool pending = false;
    while (!line.stopping) {
        if (!line.queues.wait_for_input_room([&line] { return line.stopping || line.gone; })) {
            if (line.stopping || line.gone) break;
            continue;
        }
        if (!line.take_queued_input(read_slot)) {
            line.mark_gone();
            break;
        }
        if (!pending) {
            OVERLAPPED* ov = wait_slot.start();
            if (line.calls->wait_comm_event(h, &wait_slot->mask, ov)) continue;  // characters already there
            const DWORD e = ::GetLastError();
            if (e != ERROR_IO_PENDING) {
                if (is_device_lost(e)) {
                    line.mark_gone();
                    break;
                }
                // Not a lost device: look again shortly rather than spin.
                if (::WaitForSingleObject(line.stop_event, 5) == WAIT_OBJECT_0) break;
                continue;
            }
            pending = true;
            // Characters that came between the look above and the wait's
            // start would not signal it.
            if (!line.take_queued_input(read_slot)) {
                line.mark_gone();
                break;
            }
        }
        const HANDLE waits[2] = {wait_slot->ov.hEvent, line.stop_event};
        const DWORD w = ::WaitForMultipleObjects(2, waits, FALSE, PollMs);
        if (w == WAIT_OBJECT_0 + 1) break;
        if (w == WAIT_TIMEOUT) continue;
        DWORD ignored = 0;
        if (line.calls->get_overlapped_result(h, &wait_slot->ov, &ignored, FALSE)) {
            pending = false;
            continue;
        }
        const DWORD e = ::GetLastError();
        // Wine may signal the wait before it is complete: not a lost device.
        if (e == ERROR_IO_INCOMPLETE) {
            ::Sleep(1);
            continue;
        }
        pending = false;
        if (is_device_lost(e)) {
            line.mark_gone();
            break;
        }
    }
    if (pending) {
        // An empty mask ends a pending WaitCommEvent; a cancel, any other
        // operation. What outlives both stays the driver's.
        line.calls->set_comm_mask(h, 0);
        DWORD ignored = 0, error = 0;
        bool abandoned = false;
        line.finish(wait_slot, 0, ignored, error, abandoned);
    }
    ::SetEvent(line.reader_done);
}

// The thread's own share of the line, taken by value so that the line
// outlives a close() that stops waiting for this thread.
void Win32Serial::writer_loop(std::shared_ptr<Line> shared) {  // NOLINT(performance-unnecessary-value-param)
    Line& line = *shared;
    const HANDLE h = line.handle;
    SlotOwner slot;
    if (!slot.ok()) {
        line.mark_gone();
        ::SetEvent(line.writer_done);
        return;
    }
    SerialQueues& queues = line.queues;
    std::unique_lock<std::mutex> lock(queues.out_mutex);
    while (!line.stopping) {
        const int run = queues.output_run_locked();
        if (run == 0) {
            queues.wait_for_output_locked(lock, [&line] { return line.stopping || line.gone; });
            if (line.gone) break;
            continue;
        }
        std::copy_n(&queues.out_ring[queues.out_head], run, slot->bytes);
        const unsigned generation = queues.out_generation;
        OVERLAPPED* ov = slot.start();
        queues.writing = true;
        line.write_in_flight = ov;
        lock.unlock();

        DWORD written = 0;
        bool ok = line.calls->write_file(h, slot->bytes, DWORD(run), &written, ov) != 0;
        DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
        bool abandoned = false;
        if (!ok && error == ERROR_IO_PENDING) {
            // The write goes on for as long as the line takes; closing cancels it.
            const HANDLE waits[2] = {ov->hEvent, line.stop_event};
            while (::WaitForMultipleObjects(2, waits, FALSE, PollMs) == WAIT_TIMEOUT && !line.stopping) {}
            // Complete, or cancelled when closing.
            ok = line.finish(slot, 0, written, error, abandoned);
        }

        lock.lock();
        queues.writing = false;
        line.write_in_flight = nullptr;
        // After a purge the run's bytes are no longer the queue's.
        queues.consume_output_locked(generation == queues.out_generation ? int(written) : 0);
        if (abandoned) {
            lock.unlock();
            line.mark_gone();
            lock.lock();
            break;
        }
        if (ok || error == ERROR_OPERATION_ABORTED || error == ERROR_TIMEOUT) continue;
        if (is_device_lost(error)) {
            lock.unlock();
            line.mark_gone();
            lock.lock();
            break;
        }
        // Any other refusal: try again shortly rather than spin.
        lock.unlock();
        ::WaitForSingleObject(line.stop_event, 5);
        lock.lock();
    }
    queues.writing = false;
    queues.out_empty.notify_all();
    lock.unlock();
    ::SetEvent(line.writer_done);
}

}  // namespace kelvo
