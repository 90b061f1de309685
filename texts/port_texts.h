// The window's port tooltips in its language: why the port did not open,
// with advice, and that it is open. English is the link's own words, which
// the command line prints too; Chinese says the same.
#pragma once

#include <string>

#include "link/com_ports.h"
#include "link/port.h"

namespace kelvo {

// Why port's last opening failed, then "To fix: ..." for a refused
// permission, in language (0 Chinese, any other English); "" after a
// successful opening.
std::string open_failure_text(const Port& port, int language);

// What to do about a device file this user may not open for want of rights
// (permission_hint's advice) in language.
std::string permission_hint_text(const ComPortInfo& info, int language);

// "<port help> is open" in language.
std::string open_port_text(const std::string& port_help, int language);

}  // namespace kelvo
