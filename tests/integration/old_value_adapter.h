// An adapter that sometimes answers with an old value, on a pseudo-terminal,
// for the end-to-end tests: written apart from kelvo-adapter-sim and from the
// tool's own link code (its own frame reading and writing, its own CRC, its
// own servo block), so that a mistake shared by the tool and the simulator
// cannot hide here.
//
// Every request is carried out; one reply in one_in (drawn from a seeded
// sequence) is old instead: either the reply it should be with the data byte
// of the reply before it (the value of the previous request), or the reply
// frame before it again, byte for byte. Both are well-formed and come in time,
// so nothing on the line shows them.
//
//   OldValueAdapter adapter;
//   ASSERT_TRUE(adapter.start(options)) << adapter.error();
//   ... open adapter.path() with the serial device under test ...
//   adapter.block();   // the servo's block as it is now
//
// The replies go out from a thread of the adapter's own; block(),
// set_block() and the counts may be called while it runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvo::test {

class OldValueAdapter {
public:
    using Block = std::array<uint8_t, 32>;
    enum class Old {
        Value,   // the right reply with the previous reply's data byte
        Frame,   // the previous reply frame again
        Either,  // one of the two, drawn each time
    };
    struct Options {
        Block block{};
        uint8_t id = 0x05;
        int one_in = 20;  // 0: every reply is right
        Old old = Old::Either;
        uint64_t seed = 1;
    };

    OldValueAdapter() = default;
    OldValueAdapter(const OldValueAdapter&) = delete;
    OldValueAdapter& operator=(const OldValueAdapter&) = delete;
    ~OldValueAdapter() { stop(); }

    // Opens the pseudo-terminal and starts answering; false with error()
    // when the terminal cannot be had.
    bool start(const Options& options);
    void stop();
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    Block block() const;
    void set_block(const Block& block);
    // Requests answered, and how many of the replies were old.
    int requests() const { return requests_; }
    int old_replies() const { return old_replies_; }

private:
    void run();
    void answer(uint8_t mode, const std::vector<uint8_t>& data);
    std::vector<uint8_t> carry_out(const uint8_t* message, size_t length);
    uint64_t next();

    Options options_;
    int master_ = -1;
    int slave_ = -1;  // kept open, so that the terminal lives while the tool reopens it
    int wake_[2] = {-1, -1};
    std::string path_;
    std::string error_;
    std::thread thread_;
    mutable std::mutex mutex_;  // guards block_
    Block block_{};
    std::vector<uint8_t> pending_;     // bytes received, not yet a whole request
    std::vector<uint8_t> last_frame_;  // the last reply frame sent
    uint8_t last_data_ = 0;            // the data byte the last reply should have carried
    uint64_t random_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<int> old_replies_{0};
};

}  // namespace kelvo::test
