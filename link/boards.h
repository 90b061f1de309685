// The board paths the adapter reaches a servo over, declared once: the row
// of each in the board box (and its number in the settings file), its
// caption there, its --board name on the command line, the mode byte every
// frame on its path carries, whether it wraps each message in the CAN
// envelope addressed to the node address, and the longest message it
// carries. Everything else about a board (which transfers it takes, what
// the window offers, what the simulated adapter answers) follows from this
// table.
//
// Adding a board is a row here, plus its envelope in Port::send_on_board and
// Port::receive_on_board when it has one, and in the simulated adapter.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "link/frame.h"

namespace kelvo {

// The CAN envelope: the identifier word (link/frame.h), then up to 8 message
// bytes.
constexpr int CanMaxMessage = 8;
constexpr int CanEnvelopeSize = CanIdWordSize + CanMaxMessage;

struct Board {
    int32_t row;               // BoardBox row and board_row of the settings file
    std::string_view caption;  // the board box's item, the same in both languages
    std::string_view name;     // kelvo-cli --board
    uint8_t mode;              // the link frame's mode byte
    bool can_envelope;         // messages are wrapped for the node address
    int max_message;           // the longest message, in bytes, its frames carry
};

inline constexpr Board Boards[] = {
    {0, "PWM config", "pwm", 1, false, MaxRequestData},
    {1, "RS485 config", "rs485", 3, false, MaxRequestData},
    {2, "CAN config", "can", 2, true, CanMaxMessage},
};

constexpr std::span<const Board> boards() { return Boards; }

// The board of a row, or nullptr for any other row (a damaged settings file
// may hold any number): no frame may be sent for it.
constexpr const Board* board_at(int32_t row) {
    for (const Board& b : Boards)
        if (b.row == row) return &b;
    return nullptr;
}

// The board of a --board name (exact, lower case), or nullptr.
constexpr const Board* board_named(std::string_view name) {
    for (const Board& b : Boards)
        if (b.name == name) return &b;
    return nullptr;
}

// The board whose frames carry mode, or nullptr.
constexpr const Board* board_of_mode(int mode) {
    for (const Board& b : Boards)
        if (b.mode == mode) return &b;
    return nullptr;
}

// The rows run 0, 1, 2, ... in table order, so a row is also an index.
static_assert([] {
    for (int32_t i = 0; i < int32_t(std::size(Boards)); ++i)
        if (Boards[i].row != i) return false;
    return true;
}());

}  // namespace kelvo
