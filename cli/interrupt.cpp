// What Ctrl+C does, the same on every system; interrupt_posix.cpp and
// interrupt_win32.cpp say how it is noticed.

#include "cli/interrupt.h"
#include "cli/common.h"
#include "device/transfer_control.h"

namespace kelvo::cli {

void StopOnInterrupt::watch(TransferControl* control) {
    const std::lock_guard<std::mutex> lock(mutex_);
    control_ = control;
    told_ = false;
    // A Ctrl+C already pressed stops the next transfer before it sends.
    if (control_ != nullptr && interrupted_) control_->request_cancel();
}

void StopOnInterrupt::note_interrupt() {
    interrupted_ = true;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (control_ == nullptr) return;
    control_->request_cancel();
    if (!control_->cancellable() && !told_) {
        print_error("the write has begun and runs to its end, so that the servo is not left half written");
        told_ = true;
    }
}

}  // namespace kelvo::cli
