// The live settings record: one instance for the whole run, owned by the
// front end and passed by reference to the link, which reads it at the moment
// of every message and every port opening.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

struct AppSettings {
    std::string ReservedText1;  // written back byte for byte
    std::string ReservedText2;
    int32_t LanguageIndex = 0;   // 0 Chinese, 1 English; other values are kept
    int32_t PortIndex = 0;       // PortBox row; the port number is PortIndex + 1
    int32_t BoardIndex = 0;      // BoardBox row: 0 PWM, 1 RS485, 2 CAN
    uint8_t NodeAddress = 0;     // CAN node address
    bool SettingsDirty = false;  // a setting changed since the file was read
};

}  // namespace kelvo
