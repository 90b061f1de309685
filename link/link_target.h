// Where the adapter is and how to reach the servo behind it. The link reads
// this record afresh at every port opening and every message, so a change
// takes effect at the next one. Any value is allowed, as a damaged settings
// file may bring in; the link refuses what it cannot use.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

struct LinkTarget {
    int32_t PortIndex = 0;    // PortBox row; the COM number is PortIndex + 1
    int32_t BoardIndex = 0;   // BoardBox row: 0 PWM, 1 RS485, 2 CAN; others have no mode
    uint8_t NodeAddress = 0;  // CAN node address, the identifier of every CAN message
    // A device to open instead of the COM number's mapping (the command
    // line's --device); "" uses the mapping.
    std::string device_path;
};

}  // namespace kelvo
