// What the window's port box says about the COM numbers: each row's text,
// marked with the device behind it now ("COM3 — CP2102 USB to UART Bridge
// Controller"), and the tooltip with the chosen number's device facts and
// where the settings and the ports/ links are kept, in the window's
// language.
#pragma once

#include <filesystem>
#include <string>

#include "link/usb_sysfs.h"

namespace kelvo {

// "COM<com>", with " — <short name>" when a device is behind it.
std::string port_box_item(int com, const SerialDeviceFacts& facts);

// port_help (the port's path line), then the stable name, the USB facts and
// whether the user may open the device, when there is one; last, the
// settings file and the ports/ folder in use. language: 0 Chinese, any
// other English.
std::string port_box_tip(const std::string& port_help, const SerialDeviceFacts& facts,
                         const std::filesystem::path& settings_file,
                         const std::filesystem::path& ports_parent, int language);

}  // namespace kelvo
