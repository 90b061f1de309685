/*
 * Applies the window's connection choices to the settings and the port, marking the settings
 * changed whenever a choice is stored.
 */
#include "session/connection.h"

#include "base/text_util.h"

namespace kelvo {

ConnectionChange poll_connection(Port& port, bool& last_connected) {
    ConnectionChange change;
    change.connected = port.poll_connection();
    // last_connected moves only on a difference, so a change is reported once: starting from
    // false, two polls that find the port open give changed true, then false.
    if (change.connected == last_connected) return change;
    last_connected = change.connected;
    change.changed = true;
    return change;
}

void select_port(Port& port, AppSettings& settings, int row) {
    port.close();
    settings.link.port_row = row;
    settings.changed = true;
    port.set_target(settings.link);
}

bool select_board(AppSettings& settings, int row) {
    settings.link.board_row = row;
    settings.changed = true;
    const Board* board = board_at(row);
    return board != nullptr && board->can_envelope;
}

bool choose_language(AppSettings& settings, int language) {
    if (language == settings.language) return false;
    settings.language = language;
    settings.changed = true;
    return true;
}

bool take_node_address_text(AppSettings& settings, const std::string& text) {
    uint32_t value = 0;
    if (!parse_hex(text, 0xFFFFFFFF, value)) return false;
    // Larger values are cut, not refused: "1FF" stores FF.
    settings.link.node_address = static_cast<uint8_t>(value & 0xFF);
    settings.changed = true;
    return true;
}

}  // namespace kelvo
