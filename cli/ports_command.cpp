// kelvo-cli ports: the serial devices that could be an adapter.
#include <nlohmann/json.hpp>

#include "base/language.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/platform.h"
#include "link/usb_sysfs.h"
#include "session/config_place.h"
#include "texts/port_texts.h"

namespace kelvo::cli {

namespace {

using Json = nlohmann::ordered_json;

Json text_or_null(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json facts_json(const SerialDeviceFacts& facts) {
    Json coms = Json::array();
    for (const int com : facts.com_numbers) coms.push_back("COM" + std::to_string(com));
    Json j;
    j["com"] = coms;
    j["device"] = facts.device;
    j["by_id"] = text_or_null(facts.by_id);
    j["usb"] = facts.usb;
    j["vendor_id"] = facts.usb ? text_or_null(facts.vendor_id) : Json(nullptr);
    j["product_id"] = facts.usb ? text_or_null(facts.product_id) : Json(nullptr);
    j["manufacturer"] = text_or_null(facts.manufacturer);
    j["product"] = text_or_null(facts.product);
    j["serial"] = text_or_null(facts.serial);
    j["can_open"] = facts.can_open;
    j["why_not"] = text_or_null(why_not_text(facts, LanguageEnglish));
    return j;
}

}  // namespace

int run_ports(bool json, const std::string& sys_root, const std::string& dev_root) {
    if (const char* why = ports_listing_unavailable()) {
        print_error(why);
        return 1;
    }
    DeviceRoots roots;
    if (!sys_root.empty()) roots.sys = sys_root;
    if (!dev_root.empty()) roots.dev = dev_root;
    const std::vector<SerialDeviceFacts> list =
        list_serial_devices(config_place_for_this_run().ports_parent, roots);
    Output out;
    if (json) {
        Json all = Json::array();
        for (const SerialDeviceFacts& facts : list) all.push_back(facts_json(facts));
        // sysfs texts are bytes; any that are not UTF-8 are replaced, not fatal.
        out.line(all.dump(2, ' ', false, Json::error_handler_t::replace));
    } else {
        for (const SerialDeviceFacts& facts : list) out.line(ports_line(facts));
        if (list.empty()) print_error("no serial device that could be an adapter was found");
    }
    // An adapter this user may not open: the udev rule that would let them,
    // on standard error, so that the listing stays one line per device.
    for (const SerialDeviceFacts& facts : list) {
        const std::string advice = udev_rule_advice(facts);
        if (!advice.empty()) print_error_lines(advice);
    }
    return out.finish();
}

}  // namespace kelvo::cli
