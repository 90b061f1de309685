// The live settings record: one instance for the whole run, owned by the
// session, which hands the port a copy of its link target between transfers
// (link/link_target.h).
#pragma once

#include <cstdint>
#include <string>

#include "link/link_target.h"

namespace kelvo {

// The window's colours: as the desktop prefers them (light or dark, where
// the toolkit can tell), or light or dark whatever the desktop prefers.
enum class Theme : uint8_t { System, Light, Dark };

struct AppSettings {
    std::string kept_line1;  // the file's two reserved lines, written back byte for byte
    std::string kept_line2;
    int32_t language = 0;  // 0 Chinese, 1 English; other values are kept
    // The port row, board row and node address; the window never sets a
    // device path, so the port always follows the COM number.
    LinkTarget link;
    Theme theme = Theme::System;  // the View menu's choice
    bool changed = false;         // a setting changed since the file was read
};

}  // namespace kelvo
