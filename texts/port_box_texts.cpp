#include "texts/port_box_texts.h"

#include <cerrno>
#include <string_view>

#include "base/text_util.h"
#include "files/file_io.h"
#include "texts/file_texts.h"
#include "texts/port_texts.h"
#include "texts/text_table.h"
#include "texts/window_texts.h"

namespace kelvo {

namespace {

std::string filled(std::string text, std::string_view key, const std::string& value) {
    const size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), value);
    return text;
}

}  // namespace

std::string port_box_item(int com, const SerialDeviceFacts& facts) {
    std::string item = "COM" + std::to_string(com);
    const std::string name = device_short_name(facts);
    if (!name.empty()) item += " \u2014 " + name;
    return item;
}

std::string port_box_tip(const std::string& port_help, const SerialDeviceFacts& facts,
                         const std::filesystem::path& settings_file,
                         const std::filesystem::path& ports_parent, int language) {
    std::string tip = port_help;
    if (!facts.device.empty()) {
        if (!facts.by_id.empty())
            tip += "\n" + filled(window_text("Port.ById", language), "{name}", facts.by_id);
        if (facts.usb) {
            std::string usb =
                filled(window_text("Port.Usb", language), "{ids}", facts.vendor_id + ":" + facts.product_id);
            const auto add = [&usb, language](const char* name, const std::string& value) {
                if (!value.empty()) usb += filled(window_text(name, language), "{value}", value);
            };
            add("Port.Manufacturer", facts.manufacturer);
            add("Port.Product", facts.product);
            add("Port.Serial", facts.serial);
            tip += "\n" + usb;
        } else {
            tip += "\n" + window_text("Port.NotUsb", language);
        }
        tip += "\n" + (facts.can_open ? window_text("Port.MayOpen", language)
                                      : filled(window_text("Port.MayNotOpen", language), "{why}",
                                               why_not_text(facts, language)));
    }
    std::string place =
        filled(window_text("Port.Place", language), "{file}", shown_text(path_text(settings_file)));
    tip += "\n" + filled(place, "{ports}", shown_text(path_text(ports_parent / "ports")) + "/");
    return tip;
}

}  // namespace kelvo
