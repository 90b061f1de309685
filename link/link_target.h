// Where the adapter is and how to reach the servo behind it. The port keeps
// its own copy (Port::set_target), so a change reaches the link between
// transfers, never during one. Any value is allowed, as a damaged settings
// file may bring in; the link refuses what it cannot use.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

struct LinkTarget {
    int32_t port_row = 0;      // port box row; the COM number is port_row + 1
    int32_t board_row = 0;     // board box row: 0 PWM, 1 RS485, 2 CAN; others have no mode
    uint8_t node_address = 0;  // CAN node address, the identifier of every CAN message
    // A device to open instead of the COM number's mapping (the command
    // line's --device); "" uses the mapping.
    std::string device_path;
};

}  // namespace kelvo
