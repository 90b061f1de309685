// How a transfer running on one thread is watched and stopped from another:
// how far it has got, a request to stop, and the point after which a Write
// no longer stops because stopping would leave the servo half written.
//
// The transfer's own thread reports its stage and byte; any thread may read
// the progress and request a stop. A stop takes effect at the next pause
// between commands, before the next message goes out, and only while the
// transfer is still cancellable; a Write ceases to be once its first byte
// is about to go out, and finishes whatever is asked after that.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/file_problem.h"
#include "editor/config_block.h"

namespace kelvo {

enum class TransferStage : uint8_t {
    Starting,
    Probing,          // the quick check that the adapter answers
    ReadingIdentity,  // the adapter's identity
    ReadingBlock,     // reading the servo's block, byte index of count
    Writing,          // Write's write pass, byte index of count
    Checking,         // Write's read-back pass, byte index of count
    Initializing,     // the initialisation message
};

struct TransferProgress {
    TransferStage stage = TransferStage::Starting;
    int index = 0;     // the byte being read, written or checked: 1 to count; 0 before the first
    int count = 0;     // the bytes of the stage: 31 for the block stages, 0 for the others
    int attempt = 0;   // 1 to attempts in a retried stage (reading, writing, initialising); 0 otherwise
    int attempts = 0;  // TransferAttempts in a retried stage
    bool cancellable = true;  // false once a Write has begun writing

    bool operator==(const TransferProgress&) const = default;
};

class TransferControl {
public:
    // --- Any thread ---

    // Asks the transfer to stop at the next pause between commands. Has no
    // effect once the transfer is no longer cancellable: cancellable() read
    // after this call says which it was.
    void request_cancel();
    bool cancel_requested() const { return cancel_.load(); }
    bool cancellable() const { return cancellable_.load(); }
    TransferProgress progress() const;

    // --- The transfer's own thread ---

    // A new stage: index back to 0, attempt kept for the retried stages
    // (reading, writing, checking, initialising), 0 for the others.
    void enter(TransferStage stage, int count = 0);
    // A new attempt of a retried stage, stage and attempt taken together so
    // that no reader sees one without the other.
    void enter(TransferStage stage, int count, int attempt, int attempts);
    void at(int index);
    // index back to 0 with the new attempt.
    void attempt(int attempt, int attempts);
    // Whether the transfer must stop now: a stop was requested while it is
    // still cancellable. Checked before every message goes out.
    bool must_stop() const { return cancel_.load() && cancellable_.load(); }
    // From now on the transfer runs to its end, whatever is requested.
    void finish_regardless();
    // The point of no return of a Write, right before its first byte goes
    // out: false when the transfer must stop (must_stop()); otherwise
    // finish_regardless() and true. Taken under one lock with
    // request_cancel(), so a stop is either obeyed here or, when it comes
    // later, finds the transfer no longer cancellable. True at once when
    // the transfer is already past the point.
    bool finish_unless_stopped();

    // Called by Write, on the transfer's thread, with the servo's block as
    // read before anything is written and the adapter's identity: what a
    // backup keeps. Must return quickly and never throw; a failure is the
    // caller's to report after the transfer, or a reason to refuse_write.
    std::function<void(const ConfigBlock& servo, uint8_t adapter_id)> before_write;
    // From before_write: the Write does not start, since the backup it was
    // asked to keep could not be made (why). It fails with step NotBackedUp
    // and nothing is written to the servo.
    void refuse_write(const FileProblem& why) { write_refused_ = why; }
    const FileProblem& write_refused() const { return write_refused_; }

private:
    FileProblem write_refused_{};  // the transfer's thread only
    std::atomic<bool> cancel_{false};
    std::atomic<bool> cancellable_{true};
    mutable std::mutex mutex_;
    TransferProgress progress_;
};

}  // namespace kelvo
