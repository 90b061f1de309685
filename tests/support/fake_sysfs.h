// A folder tree standing in for /sys and /dev, shaped as the kernel lays
// them out for USB serial adapters:
//   sys/devices/pci0000:00/usb1/1-<n>/{idVendor,idProduct,manufacturer,product,serial}
//   sys/devices/pci0000:00/usb1/1-<n>/1-<n>:1.0/<tty>/        the port's own folder
//   sys/class/tty/<tty>/device -> that folder
//   dev/<tty>                                                 the device file
//   dev/serial/by-id/<id> -> ../../<tty>
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace kelvo::testing {

struct FakeUsb {
    std::string vendor_id, product_id, manufacturer, product, serial;
};

struct FakeSysfs {
    explicit FakeSysfs(const std::filesystem::path& root) : sys(root / "sys"), dev(root / "dev") {
        std::filesystem::create_directories(sys / "class" / "tty");
        std::filesystem::create_directories(dev / "serial" / "by-id");
    }

    // A tty on a USB device (the next 1-<n> port of the bus), with its device
    // file and, when by_id is not empty, its by-id link. Empty facts are
    // files the device does not have.
    void add_usb_tty(const std::string& tty, const FakeUsb& usb, const std::string& by_id = {}) {
        namespace fs = std::filesystem;
        const std::string port = "1-" + std::to_string(++usb_ports_);
        const fs::path device = sys / "devices" / "pci0000:00" / "usb1" / port;
        const auto attribute = [&device](const char* name, const std::string& value) {
            if (!value.empty()) put(device / name, value + '\n');
        };
        fs::create_directories(device / (port + ":1.0") / tty);
        attribute("idVendor", usb.vendor_id);
        attribute("idProduct", usb.product_id);
        attribute("manufacturer", usb.manufacturer);
        attribute("product", usb.product);
        attribute("serial", usb.serial);
        add_tty_with_device(tty, device / (port + ":1.0") / tty);
        if (!by_id.empty()) fs::create_symlink("../../" + tty, dev / "serial" / "by-id" / by_id);
    }

    // A tty whose sysfs device is not USB (a platform UART), or has none
    // (a virtual terminal) when device_folder is empty.
    void add_other_tty(const std::string& tty, const std::filesystem::path& device_folder = {}) {
        namespace fs = std::filesystem;
        if (device_folder.empty()) {
            fs::create_directories(sys / "class" / "tty" / tty);
            put(dev / tty, "x");
            return;
        }
        fs::create_directories(device_folder);
        add_tty_with_device(tty, device_folder);
    }

    std::filesystem::path sys, dev;

private:
    void add_tty_with_device(const std::string& tty, const std::filesystem::path& device_folder) {
        namespace fs = std::filesystem;
        fs::create_directories(sys / "class" / "tty" / tty);
        fs::create_symlink(device_folder, sys / "class" / "tty" / tty / "device");
        put(dev / tty, "x");
    }
    int usb_ports_ = 0;
};

}  // namespace kelvo::testing
