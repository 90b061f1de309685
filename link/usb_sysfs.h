// The serial devices that could be a programming adapter, as the kernel
// describes them: which COM numbers stand for each, its stable
// /dev/serial/by-id/ name, and the USB facts read from sysfs (vendor and
// product IDs, manufacturer, product, serial number).
//
// The two roots are arguments, so that a folder tree can stand in for /sys
// and /dev:
//   <sys>/class/tty/<name>/device   a link into <sys>/devices/...; the USB
//                                   device is the nearest folder above it
//                                   holding idVendor
//   <dev>/<name>                    the device file
//   <dev>/serial/by-id/<id>         links to ../../<name>
// Nothing here opens a device: opening one raises its DTR line, which some
// adapters take as a reset.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvo {

struct DeviceRoots {
    std::filesystem::path sys = "/sys";
    std::filesystem::path dev = "/dev";
};

struct SerialDeviceFacts {
    std::vector<int> com_numbers;  // the COM numbers (1 to 8) that open this device now, ascending
    std::string device;            // the device file, e.g. /dev/ttyUSB0
    std::string by_id;             // its /dev/serial/by-id/ name; "" when it has none
    bool usb = false;              // whether sysfs shows a USB device behind it
    std::string vendor_id;         // four hex digits as sysfs gives them ("10c4"); "" when not USB
    std::string product_id;        // "ea60"
    std::string manufacturer;      // "" when the device does not say
    std::string product;
    std::string serial;
    bool can_open = false;  // whether this user has read and write rights on the device file
    // When not: the errno of the refusal (EACCES, ENOENT for a device that
    // is not there, ...); texts/port_texts.h says why and what to do.
    int open_error = 0;
    std::string group;  // when refused for rights: the group owning the device file
};

// The listing and the facts read sysfs, so they are Linux's; on Windows both
// are empty (link/usb_sysfs_win32.cpp).
//
// Every serial device that could be an adapter, in device order: the tty
// devices of <sys>/class/tty that sit on a USB device, every ttyUSB and
// ttyACM device there, and what COM1 to COM8 lead to now (a ports/COMn
// link to a pseudo-terminal, say), each once. ports_parent: the folder
// holding ports/, as for the window.
std::vector<SerialDeviceFacts> list_serial_devices(const std::filesystem::path& ports_parent,
                                                   const DeviceRoots& roots = {});

// The facts of the one device COM number com stands for now (through the
// same mapping as the window, with <dev> in place of /dev). device is empty
// when nothing is there.
SerialDeviceFacts com_device_facts(int com, const std::filesystem::path& ports_parent,
                                   const DeviceRoots& roots = {});

// A short name for a marked COM entry: the USB product when the device gives
// one, else its manufacturer, else the device file's name ("pts/3" for
// /dev/pts/3). "" when nothing is there.
std::string device_short_name(const SerialDeviceFacts& facts);

}  // namespace kelvo

namespace kelvo {

struct DeviceAccess {
    bool allowed = false;
    int error = 0;      // when not allowed: the errno the check gave
    std::string group;  // when refused for rights: the group owning the file
};

// Whether this user has read and write rights on the device file at path.
// POSIX only: Windows tells the rights on a COM port only by opening it.
DeviceAccess device_access(const std::string& path);

}  // namespace kelvo
