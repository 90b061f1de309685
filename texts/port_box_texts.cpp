/*
 * Words the port box: port_box_item makes a row of the list, port_box_tip the tooltip, line by
 * line. The tooltip grows from the port's help text; the lines about the device come in only when
 * facts names one, and the places of the settings and the links close it in either case.
 */
#include "texts/port_box_texts.h"

#include <string_view>

#include "base/text_util.h"
#include "files/file_io.h"
#include "texts/file_texts.h"
#include "texts/port_texts.h"
#include "texts/window_texts.h"

namespace kelvo {

std::string port_box_item(int com, const SerialDeviceFacts& facts) {
    std::string item = "COM" + std::to_string(com);
    const std::string name = device_short_name(facts);
    if (!name.empty()) item += " \u2014 " + name;
    return item;
}

std::string port_box_tip(const std::string& port_help, const SerialDeviceFacts& facts,
                         const std::filesystem::path& settings_file,
                         const std::filesystem::path& ports_parent, int language) {
    const auto text = [language](std::string_view name) { return text_in(WindowTexts, name, language); };
    std::string tip = port_help;
    // An empty device means nothing is behind the number, so there are no USB facts or rights to
    // tell.
    if (!facts.device.empty()) {
        if (!facts.by_id.empty()) tip += "\n" + fill(text("Port.ById"), {{"name", facts.by_id}});
        if (facts.usb) {
            std::string usb = fill(text("Port.Usb"), {{"ids", facts.vendor_id + ":" + facts.product_id}});
            // Adapters may leave these strings out; an empty one adds nothing, so no heading
            // stands without a value.
            const auto add = [&usb, &text](std::string_view name, const std::string& value) {
                if (!value.empty()) usb += fill(text(name), {{"value", value}});
            };
            add("Port.Manufacturer", facts.manufacturer);
            add("Port.Product", facts.product);
            add("Port.Serial", facts.serial);
            tip += "\n" + usb;
        } else {
            tip += "\n" + text("Port.NotUsb");
        }
        // why_not_text is asked only when the device cannot be opened, as it is empty otherwise.
        tip +=
            "\n" + (facts.can_open ? text("Port.MayOpen")
                                   : fill(text("Port.MayNotOpen"), {{"why", why_not_text(facts, language)}}));
    }
    // The slash is added by hand to show that ports is a folder.
    tip += "\n" + fill(text("Port.Place"), {{"file", shown_text(path_text(settings_file))},
                                            {"ports", shown_text(path_text(ports_parent / "ports")) + "/"}});
    return tip;
}

}  // namespace kelvo
