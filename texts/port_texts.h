// What the window and the command line say about the adapter's port, in
// either language: why an opening failed and what to do about it, why this
// user may not open a device, and that the port is open. The link gives
// only records (OpenError, ComPortInfo, SerialDeviceFacts); the words are
// here.
#pragma once

#include <string>

#include "base/language.h"
#include "link/com_ports.h"
#include "link/port.h"
#include "link/serial_device.h"
#include "link/usb_sysfs.h"

namespace kelvo {

// "COM3 (/dev/ttyUSB2)", or just the path for a target that names a device.
std::string port_label(const ComPortInfo& info);

// Why an opening failed, in one line: "COM3 (/dev/ttyUSB2): busy: <the
// system's words>" in language (0 Chinese, any other English); "" after a
// successful opening.
std::string open_failure_line(const Port& port, int language);

// For a refused permission, what the user can do about it (join the group
// that owns the device, or a udev rule when that group is root); ""
// otherwise.
std::string open_failure_hint(const Port& port, int language);

// The tooltip of the unconnected indicator: the line above, then
// "To fix: <hint>." on a line of its own when there is advice.
std::string open_failure_text(const Port& port, int language);

// What to do about a device file this user may not open for want of rights,
// in language.
std::string permission_hint_text(const ComPortInfo& info, int language);

// Why this user may not open the device the facts describe, in language;
// "" when it may be opened. In English these are the words kelvo-cli ports
// prints.
std::string why_not_text(const SerialDeviceFacts& facts, int language);

// The facts of one serial device as one line of key=value fields, as
// kelvo-cli ports prints them:
//   COM1 /dev/ttyUSB0 by-id=/dev/serial/by-id/usb-... usb=10c4:ea60
//   manufacturer="Silicon Labs" product="CP2102 USB to UART Bridge Controller"
//   serial="0001" open=yes
// (one line; "-" where there is no COM number, by-id name or USB device;
// open=no reason="..." in English when it may not be opened). Texts are
// quoted with \", \\ and \xHH for control bytes.
std::string ports_line(const SerialDeviceFacts& facts);

// "<port help> is open" in language.
std::string open_port_text(const std::string& port_help, int language);

// The udev rule, as one line of the example 60-kelvo-adapter.rules, that
// lets the user at the desktop open the USB device the facts describe and
// keeps ModemManager away from it:
//   SUBSYSTEM=="tty", ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="ea60",
//   ATTRS{serial}=="0001", ENV{ID_MM_DEVICE_IGNORE}="1", TAG+="uaccess"
// (one line). The serial number is matched when the device reports one of
// letters, digits, '.', '_' and '-' only; "" when the facts are no USB
// device with four-digit hex IDs.
std::string udev_rule_line(const SerialDeviceFacts& facts);

// What kelvo-cli ports says, in English, of a USB device this user may not
// open for want of rights: where the rule goes, then the rule on a line of
// its own. "" for any other device.
std::string udev_rule_advice(const SerialDeviceFacts& facts);

}  // namespace kelvo
