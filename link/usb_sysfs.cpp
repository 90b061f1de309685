/*
 * Picks a display label from facts already gathered, without touching the file system.
 */
#include "link/usb_sysfs.h"

namespace kelvo {

namespace fs = std::filesystem;

std::string device_short_name(const SerialDeviceFacts& facts) {
    if (facts.device.empty()) return {};
    if (!facts.product.empty()) return facts.product;
    if (!facts.manufacturer.empty()) return facts.manufacturer;
    const fs::path device(facts.device);
    const fs::path rel = device.lexically_relative("/dev");
    // A leading ".." means the path lies outside /dev: /tmp/x ends up as "x".
    if (!rel.empty() && *rel.begin() != "..") return rel.string();
    return device.filename().string();
}

}  // namespace kelvo
