// The reply parser and the reply reassembly, on any bytes in any pieces.
//
// Input: one byte choosing the mode (1-3) and the capacity (1-64), then the
// line's pieces, each a length byte (0-127) and that many bytes.
//
// Checked: parse_frame accepts exactly one well-formed frame and copies its
// data; no proper beginning is a frame, and every proper beginning of a
// frame that fits the buffer counts as one; receive_frame judges a chunk as
// parse_frame does; and poll_frame returns only a frame that ends where the
// last read ended (or that whole copies of it follow up to there) and began
// no earlier than the call, reached from the first byte of one of the call's
// reads over nothing but frames cut short by a frame start, while it never
// misses a frame that came whole in the first read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/frame.h"
#include "link/frame_link.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/fake_serial.h"
#include "tests/support/piece_serial.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int LongestReplyData = LinkBufferSize - FrameOverhead;

// True when raw[0, count) is one well-formed frame for mode, judged here
// without parse_frame.
bool is_one_frame(int mode, const uint8_t* raw, size_t count) {
    if (count < size_t(FrameOverhead)) return false;
    if (raw[0] != FrameHeader1 || raw[1] != FrameHeader2 || raw[2] != mode) return false;
    const size_t n = raw[3];
    if (count != n + FrameOverhead) return false;
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += raw[4 + i];
    return (sum & 0xFF) == raw[4 + n];
}

// True when raw[0, count) is one well-formed frame for mode followed by
// nothing but whole copies of it, if any.
bool is_frame_and_copies(int mode, const uint8_t* raw, size_t count) {
    if (count < size_t(FrameOverhead)) return false;
    const size_t one = size_t(raw[3]) + FrameOverhead;
    if (count % one != 0 || !is_one_frame(mode, raw, one)) return false;
    for (size_t copy = one; copy < count; copy += one)
        if (!std::equal(raw, raw + one, raw + copy)) return false;
    return true;
}

void check_parse(int mode, int capacity, const Bytes& raw) {
    const int count = int(std::min<size_t>(raw.size(), 300));
    uint8_t dest[256];
    const FrameResult parsed = parse_frame(mode, raw.data(), count, capacity, dest);
    const bool frame = is_one_frame(mode, raw.data(), size_t(count));
    KELVO_FUZZ_CHECK(parsed.status == (frame ? FrameStatus::Taken : FrameStatus::Rejected));
    const int r = parsed.count;
    if (frame) {
        const int n = raw[3];
        KELVO_FUZZ_CHECK(r == std::min(capacity, n));
        KELVO_FUZZ_CHECK(std::equal(dest, dest + r, raw.begin() + 4));
    }
    for (int k = 0; k <= count; ++k) {
        const bool prefix = is_frame_prefix(mode, raw.data(), k);
        // A proper beginning is never a whole frame ...
        if (prefix) {
            KELVO_FUZZ_CHECK(parse_frame(mode, raw.data(), k, capacity, dest).status ==
                             FrameStatus::Rejected);
        }
        // ... and every proper beginning of a frame that fits the buffer is one.
        if (frame && raw[3] <= LongestReplyData && k >= 1 && k < count) {
            KELVO_FUZZ_CHECK(prefix);
        }
    }
    // A frame built from the same bytes as data reads back as that data.
    const int length = int(raw.size() % (MaxRequestData + 1));
    if (length >= MinRequestData) {
        uint8_t built[MaxRequestData + FrameOverhead];
        KELVO_FUZZ_CHECK(build_frame(mode, raw.data(), length, built) == length + FrameOverhead);
        KELVO_FUZZ_CHECK(parse_frame(mode, built, length + FrameOverhead, 64, dest) ==
                         (FrameResult{FrameStatus::Taken, length}));
        KELVO_FUZZ_CHECK(std::equal(dest, dest + length, raw.begin()));
    }
}

// True when s can be reached from a over frames cut short: a = p0 < p1 <
// ... < pk = s, each [p_i, p_i+1) a proper beginning of a frame and a frame
// start at each p_i+1: FE AC mode, or as much of it as had arrived when the
// link judged it, that is up to the end of the first read that reached past
// p_i+1 (read_ends, ascending). Bytes that come later may show it was no
// frame start after all; the link then resynchronises from there again.
bool reached_over_cut_frames(int mode, const Bytes& stream, const std::vector<size_t>& read_ends, size_t a,
                             size_t s) {
    std::vector<bool> reached(s - a + 1, false);
    reached[0] = true;
    for (size_t p = a; p < s; ++p) {
        if (!reached[p - a]) continue;
        for (size_t q = p + 1; q <= s; ++q) {
            if (!is_frame_prefix(mode, stream.data() + p, int(q - p))) break;
            const auto arrived = std::upper_bound(read_ends.begin(), read_ends.end(), q);
            const size_t known = arrived == read_ends.end() ? stream.size() : *arrived;
            const int head = int(std::min<size_t>(known - q, 3));
            if (head > 0 && is_frame_prefix(mode, stream.data() + q, head)) reached[q - a] = true;
        }
    }
    return reached[s - a];
}

void check_receive(int mode, int capacity, const std::vector<Bytes>& pieces) {
    FakeSerial fake;
    KELVO_FUZZ_CHECK(fake.open("fuzz").ok());
    FrameLink link(fake);
    for (const Bytes& piece : pieces) {
        if (piece.empty() || piece.size() > size_t(LinkBufferSize)) continue;
        fake.feed(piece);
        uint8_t dest[64], expected[64];
        const FrameResult want = parse_frame(mode, piece.data(), int(piece.size()), capacity, expected);
        KELVO_FUZZ_CHECK(link.receive_frame(mode, dest, capacity) == want);
        if (want.count > 0) {
            KELVO_FUZZ_CHECK(std::equal(dest, dest + want.count, expected));
        }
    }
}

void check_poll(int mode, int capacity, const std::vector<Bytes>& pieces) {
    FakeSerial fake;
    KELVO_FUZZ_CHECK(fake.open("fuzz").ok());
    PieceSerial device(fake, pieces);
    FrameLink link(device);
    const Bytes stream = device.stream();
    for (;;) {
        const size_t first_read = device.reads().size();
        uint8_t dest[64] = {};
        const FrameResult got = link.poll_frame(mode, dest, capacity, 60000);
        const int r = got.count;
        const auto& reads = device.reads();
        if (got.taken()) {
            KELVO_FUZZ_CHECK(r > 0);
            KELVO_FUZZ_CHECK(r <= std::min(capacity, LongestReplyData));
            KELVO_FUZZ_CHECK(reads.size() > first_read);
            const size_t call_start = reads[first_read].offset;
            const PieceSerial::Read& last = reads.back();
            const size_t end = last.offset + last.count;
            // Somewhere after the call's first byte starts the frame that
            // ends exactly where the last read ended, or that whole copies
            // of it follow up to there, and only frames cut short lie
            // between it and the start of one of the call's reads.
            std::vector<size_t> read_ends;
            for (size_t i = first_read; i < reads.size(); ++i)
                read_ends.push_back(reads[i].offset + reads[i].count);
            bool found = false;
            for (size_t s = call_start; s < end && !found; ++s) {
                if (!is_frame_and_copies(mode, stream.data() + s, end - s)) continue;
                const int n = stream[s + 3];
                if (r != std::min(capacity, n) || !std::equal(dest, dest + r, stream.begin() + long(s) + 4))
                    continue;
                // The chain may be longer than the buffer: each step drops
                // the cut-short bytes before it.
                for (size_t i = first_read; i < reads.size() && !found; ++i)
                    found = reads[i].offset <= s &&
                            reached_over_cut_frames(mode, stream, read_ends, reads[i].offset, s);
            }
            KELVO_FUZZ_CHECK(found);
        } else {
            KELVO_FUZZ_CHECK(got.status == FrameStatus::TimedOut && r == 0);
            // A frame with data that came whole in the call's first read is
            // always taken.
            if (reads.size() > first_read) {
                const PieceSerial::Read& read = reads[first_read];
                const uint8_t* at = stream.data() + read.offset;
                KELVO_FUZZ_CHECK(!(is_one_frame(mode, at, read.count) && at[3] > 0));
            }
        }
        if (!device.pieces_left() && device.bytes_waiting() == 0) break;
    }
}

}  // namespace
}  // namespace kelvo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelvo::fuzz::Input in(data, size);
    const uint8_t choice = in.byte();
    const int mode = 1 + choice % 3;
    const int capacity = 1 + (choice / 3) % 64;
    std::vector<kelvo::Bytes> pieces;
    kelvo::Bytes all;
    while (!in.empty()) {
        pieces.push_back(in.bytes(in.byte() % 128));
        all.insert(all.end(), pieces.back().begin(), pieces.back().end());
    }
    kelvo::check_parse(mode, capacity, all);
    for (const kelvo::Bytes& piece : pieces) kelvo::check_parse(mode, capacity, piece);
    kelvo::check_receive(mode, capacity, pieces);
    kelvo::check_poll(mode, capacity, pieces);
    return 0;
}
