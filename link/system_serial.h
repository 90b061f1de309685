// The serial device of the system the program runs on. The window's and the
// command line's start-up call this, once, and hand the device to the Port.
#pragma once

#include <memory>

#include "link/serial_device.h"

namespace kelvo {

// A closed device; never null.
std::unique_ptr<SerialDevice> make_system_serial();

}  // namespace kelvo
