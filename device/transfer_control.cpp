/*
 * Keeps the progress record of a running transfer and its stop flags, with one mutex around each
 * change. The transfer's thread moves the record on, while a watching thread gets a copy whose
 * stage, index and attempt belong together. A stop request takes the same lock as the decision to
 * run to the end, so one comes wholly before the other.
 */
#include "device/transfer_control.h"

namespace kelvo {

namespace {

// The stages that a transfer makes up to TransferAttempts attempts at; the
// write pass and its read-back are one attempt.
bool retried(TransferStage stage) {
    switch (stage) {
        case TransferStage::ReadingBlock:
        case TransferStage::Writing:
        case TransferStage::Checking:
        case TransferStage::Initializing: return true;
        case TransferStage::Starting:
        case TransferStage::Probing:
        case TransferStage::ReadingIdentity: return false;
    }
    return false;
}

}  // namespace

void TransferControl::request_cancel() {
    const std::lock_guard<std::mutex> lock(mutex_);
    cancel_.store(true);
}

TransferProgress TransferControl::progress() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

void TransferControl::enter(TransferStage stage, int count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_.stage = stage;
    progress_.index = 0;
    progress_.count = count;
    // Moving from Writing to Checking on attempt 2 still shows attempt 2; a stage without retries
    // must not show an old number.
    if (!retried(stage)) {
        progress_.attempt = 0;
        progress_.attempts = 0;
    }
}

void TransferControl::enter(TransferStage stage, int count, int attempt, int attempts) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_.stage = stage;
    progress_.index = 0;
    progress_.count = count;
    progress_.attempt = attempt;
    progress_.attempts = attempts;
}

void TransferControl::at(int index) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_.index = index;
}

void TransferControl::attempt(int attempt, int attempts) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_.index = 0;
    progress_.attempt = attempt;
    progress_.attempts = attempts;
}

void TransferControl::finish_regardless() {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The atomic lets must_stop() read without the lock; the copy in progress_ goes out with
    // progress(). Both change together.
    cancellable_.store(false);
    progress_.cancellable = false;
}

bool TransferControl::finish_unless_stopped() {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Tested before cancel_, since a request made after the point of no return still leaves
    // cancel_ true.
    if (!cancellable_.load()) return true;
    if (cancel_.load()) return false;
    cancellable_.store(false);
    progress_.cancellable = false;
    return true;
}

}  // namespace kelvo
