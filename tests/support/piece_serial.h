// A serial device whose input arrives in given pieces, one piece each time
// the link waits for input with nothing waiting, so that what every read
// takes is known exactly and no test depends on a thread's timing. Once the
// pieces are used up the line stays quiet: waiting then reports the deadline
// at once. Every read is recorded, as its position in the stream of all
// pieces and its length.
//
// Header-only; wraps a FakeSerial (opened by the caller), which holds the
// input queue and records the writes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_serial.h"
#include "tests/support/forwarding_serial.h"

namespace kelvo {

class PieceSerial final : public ForwardingSerial {
public:
    struct Read {
        size_t offset = 0;  // where the read's first byte stands in stream()
        size_t count = 0;
    };

    PieceSerial(FakeSerial& inner, std::vector<std::vector<uint8_t>> pieces)
        : ForwardingSerial(inner), pieces_(std::move(pieces)) {}

    int read(uint8_t* dest, int count) override {
        const int n = inner_.read(dest, count);
        if (n > 0) {
            reads_.push_back({taken_, size_t(n)});
            taken_ += size_t(n);
        }
        return n;
    }
    // Purged bytes count as taken, so that offsets stay those of stream().
    void purge_input() override {
        taken_ += size_t(inner_.bytes_waiting());
        inner_.purge_input();
    }
    bool wait_for_input(std::chrono::steady_clock::time_point deadline) override {
        if (inner_.bytes_waiting() > 0) return true;
        while (next_ < pieces_.size()) {
            const std::vector<uint8_t>& piece = pieces_[next_++];
            if (piece.empty()) continue;
            inner_.feed(piece);
            return inner_.wait_for_input(deadline);
        }
        return false;
    }

    bool pieces_left() const { return next_ < pieces_.size(); }

    // Every piece, in order, as one stream.
    std::vector<uint8_t> stream() const {
        std::vector<uint8_t> all;
        for (const auto& p : pieces_) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    const std::vector<Read>& reads() const { return reads_; }

private:
    std::vector<std::vector<uint8_t>> pieces_;
    size_t next_ = 0;
    size_t taken_ = 0;  // bytes read or purged so far
    std::vector<Read> reads_;
};

}  // namespace kelvo
