// The live settings record: one instance for the whole run, owned by the
// session. The port reads its link target at the moment of every message and
// every port opening.
#pragma once

#include <cstdint>
#include <string>

#include "link/link_target.h"

namespace kelvo {

struct AppSettings {
    std::string ReservedText1;  // written back byte for byte
    std::string ReservedText2;
    int32_t LanguageIndex = 0;  // 0 Chinese, 1 English; other values are kept
    // PortIndex, BoardIndex and NodeAddress; the window never sets a device
    // path, so the port always follows the COM number.
    LinkTarget link;
    bool SettingsDirty = false;  // a setting changed since the file was read
};

}  // namespace kelvo
