/*
 * Plays a serial line in memory: a write is recorded and handed to the responder, whose feed()
 * fills the queue that read() empties. State is guarded by one mutex, so a test thread can feed or
 * unplug while another waits for input. Queued input is dropped only by purge_input(); it outlives
 * close(), unplug() and a new open().
 */
#include "tests/support/fake_serial.h"

#include <algorithm>

namespace kelvo {

OpenResult FakeSerial::open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Opening an open device closes it first and counts that, so a refused reopen leaves it
    // closed.
    if (open_) {
        open_ = false;
        ++close_count_;
    }
    // Set before the refusal check, so failed attempts are recorded too.
    last_path_ = path;
    if (refuse_ != OpenError::None) {
        OpenResult r;
        r.error = refuse_;
        r.message = refuse_message_;
        return r;
    }
    open_ = true;
    gone_ = false;
    ++open_count_;
    return {};
}

void FakeSerial::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeated close returns here, so it is neither counted nor wakes a waiter.
        if (!open_) return;
        open_ = false;
        gone_ = false;
        ++close_count_;
    }
    input_ready_.notify_all();
}

bool FakeSerial::is_open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

int FakeSerial::write(const uint8_t* data, int count) {
    if (data == nullptr || count <= 0) return 0;
    std::vector<uint8_t> taken;
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ || gone_) return 0;
        // The smallest of count, limit and queue size wins: 10 bytes under a limit of 4 give a
        // short write of 4. A limit of 0 records nothing and skips the responder.
        int n = write_limit_ < 0 ? count : std::min(count, write_limit_);
        n = std::min(n, SerialQueueSize);
        if (n == 0) return 0;
        taken.assign(data, data + n);
        writes_.push_back(taken);
        responder = responder_;
    }
    // Called on a copy after the lock is released, because the responder may call feed(), which
    // takes the same non-recursive mutex and would deadlock.
    if (responder) responder(*this, taken);
    return static_cast<int>(taken.size());
}

// Does not look at open_ or gone_, so bytes fed earlier can still be read after an unplug.
int FakeSerial::read(uint8_t* dest, int count) {
    if (dest == nullptr || count <= 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const int n = std::min<int>(count, static_cast<int>(input_.size()));
    std::copy_n(input_.begin(), n, dest);
    input_.erase(input_.begin(), input_.begin() + n);
    return n;
}

int FakeSerial::bytes_waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(input_.size());
}

void FakeSerial::purge_input() {
    std::lock_guard<std::mutex> lock(mutex_);
    input_.clear();
    ++purge_input_count_;
}

// Only counts the call: written bytes were already recorded and answered inside write().
void FakeSerial::purge_output() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++purge_output_count_;
}

bool FakeSerial::drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++drain_count_;
    return open_ && !gone_ && !drain_fails_;
}

bool FakeSerial::wait_for_input(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Unplugging or closing also ends the wait early, but the result is true only if input is
    // queued.
    input_ready_.wait_until(lock, deadline, [this] { return !input_.empty() || gone_ || !open_; });
    return !input_.empty();
}

bool FakeSerial::gone() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return gone_;
}

int FakeSerial::feed(const std::vector<uint8_t>& bytes) {
    return feed(bytes.data(), static_cast<int>(bytes.size()));
}

int FakeSerial::feed(const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) return 0;
    int kept = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With 8190 of 8192 bytes queued, feeding 5 keeps the first 2 and returns 2.
        kept = std::min(count, SerialQueueSize - static_cast<int>(input_.size()));
        input_.insert(input_.end(), bytes, bytes + kept);
    }
    input_ready_.notify_all();
    return kept;
}

void FakeSerial::refuse_open(OpenError reason, std::string message) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = reason;
    refuse_message_ = std::move(message);
}

void FakeSerial::set_write_limit(int limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    write_limit_ = limit;
}

void FakeSerial::set_drain_fails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    drain_fails_ = fails;
}

void FakeSerial::unplug() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // open_ stays true, so the later close() still counts; a device that was closed never
        // becomes gone.
        if (open_) gone_ = true;
        refuse_ = OpenError::NoSuchDevice;
        refuse_message_ = "No such file or directory";
    }
    input_ready_.notify_all();
}

// Leaves gone_ alone: a handle that was unplugged stays dead until it is closed or opened again.
void FakeSerial::plug_in() {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = OpenError::None;
    refuse_message_.clear();
}

void FakeSerial::set_responder(Responder responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<uint8_t> FakeSerial::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> all;
    for (const auto& w : writes_) all.insert(all.end(), w.begin(), w.end());
    return all;
}

std::vector<std::vector<uint8_t>> FakeSerial::writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

// Forgets the recorded bytes only; the call counters keep running.
void FakeSerial::clear_written() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}

int FakeSerial::open_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_count_;
}

int FakeSerial::close_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return close_count_;
}

int FakeSerial::purge_input_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return purge_input_count_;
}

int FakeSerial::purge_output_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return purge_output_count_;
}

int FakeSerial::drain_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return drain_count_;
}

std::string FakeSerial::last_path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_path_;
}

}  // namespace kelvo
