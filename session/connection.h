// The connection indicator and the port, board, node-address and language
// choices, without a toolkit. "Connected" means the port is open; the
// adapter itself is not asked.
#pragma once

#include <chrono>
#include <string>

#include "link/boards.h"
#include "link/port.h"
#include "session/settings.h"

namespace kelvo {

// How often the window polls the connection.
constexpr std::chrono::milliseconds ConnectionPollInterval{300};

// What one poll asks of the window.
struct ConnectionChange {
    bool changed = false;    // false: leave the window alone
    bool connected = false;  // when changed: show the connected label (else the unconnected
                             // one) and enable the three command buttons exactly when true
};

// One poll: opens the port if it is closed, and compares the state with the
// one shown (last_connected, which starts false and is updated).
ConnectionChange poll_connection(Port& port, bool& last_connected);

// The user chose another port row: the port closes at once, the row is
// stored, the settings are marked changed and the port takes the new
// target. The next poll opens the new port.
void select_port(Port& port, AppSettings& settings, int row);

// The user chose another board row: stored, settings marked changed; the
// port stays open. Returns whether the node-address field is enabled (a
// board whose messages go in the CAN envelope).
bool select_board(AppSettings& settings, int row);

// A click on a language menu item whose tag is language: false, changing
// nothing, when that language is already in use; otherwise language
// takes it, changed is set and true says the language must be applied.
bool choose_language(AppSettings& settings, int language);

// The node-address field's text: hexadecimal digits only, at most FFFFFFFF;
// its low 8 bits become the node address and the settings are marked
// changed. Any other text changes nothing and returns false.
bool take_node_address_text(AppSettings& settings, const std::string& text);

}  // namespace kelvo
