#include "link/usb_sysfs.h"

#include <cstdio>

namespace kelvo {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string device_short_name(const SerialDeviceFacts& facts) {
    if (facts.device.empty()) return {};
    if (!facts.product.empty()) return facts.product;
    if (!facts.manufacturer.empty()) return facts.manufacturer;
    const fs::path device(facts.device);
    const fs::path rel = device.lexically_relative("/dev");
    if (!rel.empty() && *rel.begin() != "..") return rel.string();
    return device.filename().string();
}

std::string facts_line(const SerialDeviceFacts& facts) {
    std::string line;
    for (const int com : facts.com_numbers) line += (line.empty() ? "COM" : ",COM") + std::to_string(com);
    if (line.empty()) line = "-";
    line += " " + facts.device;
    line += " by-id=" + (facts.by_id.empty() ? std::string("-") : facts.by_id);
    line += " usb=" + (facts.usb ? facts.vendor_id + ":" + facts.product_id : std::string("-"));
    line += " manufacturer=" + quoted(facts.manufacturer);
    line += " product=" + quoted(facts.product);
    line += " serial=" + quoted(facts.serial);
    line += facts.can_open ? " open=yes" : " open=no reason=" + quoted(facts.why_not);
    return line;
}

}  // namespace kelvo
