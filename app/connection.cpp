/*
 * Carries connection, port, board and node-address changes into state the caller owns. The poll
 * compares against the caller's last_connected, while the other functions write the link settings
 * and mark them dirty. Nothing is remembered here between calls.
 */
#include "app/connection.h"

namespace kelvo {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

ConnectionChange poll_connection(Port& port, bool& last_connected) {
    ConnectionChange change;
    change.connected = port.PollConnection();
    if (change.connected == last_connected) return change;
    last_connected = change.connected;
    change.changed = true;
    return change;
}

// The port is closed while PortIndex still holds the old row.
void select_port(Port& port, AppSettings& settings, int row) {
    port.ClosePort();
    settings.link.PortIndex = row;
    settings.SettingsDirty = true;
}

bool select_board(AppSettings& settings, int row) {
    settings.link.BoardIndex = row;
    settings.SettingsDirty = true;
    return settings.link.BoardIndex == 2;
}

// Rejected text leaves the settings untouched. "125" is accepted as 0x125, but only the low byte,
// 0x25, is stored.
bool take_node_address_text(AppSettings& settings, const std::string& text) {
    if (text.empty()) return false;
    unsigned long long value = 0;
    for (char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
        // Checking after each digit keeps the 64-bit value from overflowing, however long the
        // text.
        if (value > 0xFFFFFFFFull) return false;
    }
    settings.link.NodeAddress = static_cast<uint8_t>(value & 0xFF);
    settings.SettingsDirty = true;
    return true;
}

}  // namespace kelvo
