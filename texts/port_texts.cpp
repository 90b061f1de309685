/*
 * Words what is known about a serial port: why opening it failed, how the user can get the right
 * to open it, and what device it is. The open_failure functions read the last attempt kept in
 * Port, while why_not_text and the udev functions work from SerialDeviceFacts, with no attempt
 * made here. Both ways meet in permission_hint_text, so the advice on groups is the same in
 * either. ports_line and udev_rule_advice write plain English for output outside the window's
 * language.
 */
#include "texts/port_texts.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include "base/text_util.h"
#include "texts/file_texts.h"
#include "texts/text_row.h"

namespace kelvo {

namespace {

// Why an opening failed, named "OpenError.<reason>"; what the user can do
// about a device file this user may not open, by who owns it; and the lines
// that put them together. The English line names the reason, then the
// device's own words where they can say more (who holds a busy port); the
// Chinese one gives the device's words only where no reason of its own says
// what went wrong.
constexpr auto PortTexts = std::to_array<TextRow>({
    {"OpenError.NoSuchDevice", "没有这个设备", "no such device"},
    {"OpenError.PermissionDenied", "权限不够", "permission denied"},
    {"OpenError.Busy", "端口正被其他程序占用", "busy"},
    {"OpenError.Other", "无法打开", "cannot open"},
    {"OpenError.Said", "{reason}", "{reason}: {message}"},
    {"OpenError.OtherSaid", "{reason}：{message}", "{reason}: {message}"},
    {"OpenFailure.Line", "{port}：{why}", "{port}: {why}"},
    {"OpenFailure.Fix", "\n解决办法：{hint}。", "\nTo fix: {hint}."},
    {"Permission.Root",
     "{path} 属于 root 组，加入这个组所交出的权限远不止这个端口：请用 udev 规则把设备交给 dialout "
     "组（例如 SUBSYSTEM==\"tty\", GROUP=\"dialout\", MODE=\"0660\"），再把你的用户加入 dialout"
     "（sudo usermod -aG dialout $USER），然后重新登录",
     "{path} belongs to the group root, and joining that group would give away far more than the "
     "port: let a udev rule give the device to the dialout group (for example SUBSYSTEM==\"tty\", "
     "GROUP=\"dialout\", MODE=\"0660\"), then add your user to dialout "
     "(sudo usermod -aG dialout $USER) and log in again"},
    {"Permission.Group",
     "把你的用户加入拥有 {path} 的 {group} 组（sudo usermod -aG {group} $USER），然后重新登录",
     "add your user to the group {group} that owns {path} (sudo usermod -aG {group} $USER), then log in "
     "again"},
    {"Permission.AnyGroup",
     "把你的用户加入拥有 {path} 的组（通常是 dialout：sudo usermod -aG dialout $USER），然后重新登录",
     "add your user to the group that owns {path} (usually dialout: sudo usermod -aG dialout $USER), then "
     "log in again"},
    {"WhyNot.NoDevice", "{error}", "no such device"},
    {"WhyNot.Rights", "{error}：{hint}", "permission denied: {hint}"},
    {"Port.IsOpen", "{port} 已打开", "{port} is open"},
});

std::string text(std::string_view name, int language) { return text_in(PortTexts, name, language); }

// The names must match the OpenError rows of PortTexts. None has no row and gives an empty name;
// open_error_text returns before asking for it.
std::string_view row_name(OpenError error) {
    switch (error) {
        case OpenError::None: break;
        case OpenError::NoSuchDevice: return "OpenError.NoSuchDevice";
        case OpenError::PermissionDenied: return "OpenError.PermissionDenied";
        case OpenError::Busy: return "OpenError.Busy";
        case OpenError::Other: return "OpenError.Other";
    }
    return "";
}

// The reason, with the device's own words when they say more. For a
// device that is not there or a permission refused they are the system's
// words for the same thing ("No such file or directory"), so the reason is
// said once.
std::string open_error_text(OpenError error, const std::string& message, int language) {
    if (error == OpenError::None) return {};
    std::string reason = text(row_name(error), language);
    // An empty message also ends here, or the line would close with a colon and nothing after it.
    if (message.empty() || error == OpenError::NoSuchDevice || error == OpenError::PermissionDenied)
        return reason;
    // The English rows are alike, the Chinese ones are not: a busy port gives the reason alone in
    // Chinese, but "busy: " and the message in English.
    return fill(text(error == OpenError::Other ? "OpenError.OtherSaid" : "OpenError.Said", language),
                {{"reason", reason}, {"message", message}});
}

// Wraps a device's own string in quotes so that it stays one value on one line. A quote or
// backslash gets a backslash before it, and a control character becomes \xHH: a tab gives \x09,
// while those four characters typed out give \\x09, so the two can be told apart.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, the bytes of UTF-8 text are negative and would pass the test for
        // below 0x20; as unsigned they go through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Backslash, x, two digits and the closing null: exactly five.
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

std::string port_label(const ComPortInfo& info) {
    // A port opened by its path has the same text for both, which is said once; otherwise the form
    // is "COM3 (/dev/ttyUSB0)".
    if (info.name == info.path) return info.path;
    return info.name + " (" + info.path + ")";
}

std::string open_failure_line(const Port& port, int language) {
    // None means there is no failure to report, and the text is empty.
    const OpenError error = port.last_open_reason();
    if (error == OpenError::None) return {};
    return fill(text("OpenFailure.Line", language),
                {{"port", port_label(port.last_open_port())},
                 {"why", open_error_text(error, port.last_open_message(), language)}});
}

std::string open_failure_hint(const Port& port, int language) {
    // Only a refused permission has a remedy to offer; for the other reasons the hint is empty and
    // open_failure_text leaves out its "To fix" part.
    if (port.last_open_reason() != OpenError::PermissionDenied) return {};
    return permission_hint_text(port.last_open_port(), language);
}

std::string open_failure_text(const Port& port, int language) {
    std::string help = open_failure_line(port, language);
    const std::string hint = open_failure_hint(port, language);
    if (!hint.empty()) help += fill(text("OpenFailure.Fix", language), {{"hint", hint}});
    return help;
}

std::string permission_hint_text(const ComPortInfo& info, int language) {
    // root is tested first: as a group with a name it would otherwise get the advice to join it.
    // An empty group means the owner is not known, so the text falls back on the usual one,
    // dialout.
    const std::string_view row = info.group == "root" ? "Permission.Root"
                                 : info.group.empty() ? "Permission.AnyGroup"
                                                      : "Permission.Group";
    return fill(text(row, language), {{"path", info.path}, {"group", info.group}});
}

std::string why_not_text(const SerialDeviceFacts& facts, int language) {
    // An error of 0 without can_open gives no text either, as there is nothing to explain.
    if (facts.can_open || facts.open_error == 0) return {};
    const bool rights = facts.open_error == EACCES || facts.open_error == EPERM;
    std::string error = errno_text_in(facts.open_error, language);
    if (rights) {
        // Filled just far enough for permission_hint_text, which reads the path and the group.
        ComPortInfo info;
        info.path = facts.device;
        info.exists = true;
        info.group = facts.group;
        return fill(text("WhyNot.Rights", language),
                    {{"error", error}, {"hint", permission_hint_text(info, language)}});
    }
    // Only the Chinese row uses {error}; in English the system speaks of a file or directory, and
    // the row says device instead.
    if (facts.open_error == ENOENT) return fill(text("WhyNot.NoDevice", language), {{"error", error}});
    return error;
}

// One line per device, in a fixed order of key=value parts after the numbers and the path, such as
// "COM3,COM4 /dev/ttyUSB0 by-id=- usb=-". A dash stands for what is missing, so the parts keep
// their places. Strings from the device are quoted because they may hold spaces.
std::string ports_line(const SerialDeviceFacts& facts) {
    std::string line;
    // The first number finds line empty and gets no comma: 3 and 4 give "COM3,COM4".
    for (const int com : facts.com_numbers) line += (line.empty() ? "COM" : ",COM") + std::to_string(com);
    if (line.empty()) line = "-";
    line += " " + shown_text(facts.device);
    line += " by-id=" + (facts.by_id.empty() ? std::string("-") : shown_text(facts.by_id));
    line += " usb=" + (facts.usb ? facts.vendor_id + ":" + facts.product_id : std::string("-"));
    line += " manufacturer=" + quoted(facts.manufacturer);
    line += " product=" + quoted(facts.product);
    line += " serial=" + quoted(facts.serial);
    // The reason is in English whatever language the window has.
    line += facts.can_open ? " open=yes" : " open=no reason=" + quoted(why_not_text(facts, LanguageEnglish));
    return line;
}

std::string open_port_text(const std::string& port_help, int language) {
    return fill(text("Port.IsOpen", language), {{"port", port_help}});
}

namespace {

bool hex_id(const std::string& id) {
    // The ids are matched as text, so the leading zeros count: "0403" passes and "403" does not.
    if (id.size() != 4) return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// A serial number udev can match as it stands, with no quoting or pattern
// characters in it.
bool plain_serial(const std::string& serial) {
    // An empty serial is refused too, since a match on it would not tell one adapter from another.
    if (serial.empty()) return false;
    for (const char c : serial)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

// Writes the rule as a single line: the parts with == choose the device, and those after them act
// on it. ATTRS also looks at the parents of the tty, which is where the USB ids are found.
std::string udev_rule_line(const SerialDeviceFacts& facts) {
    // These strings come from the device and go between quotes in the rule, so anything but four
    // hex digits gives no rule at all.
    if (!facts.usb || !hex_id(facts.vendor_id) || !hex_id(facts.product_id)) return {};
    std::string rule = "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + facts.vendor_id +
                       "\", ATTRS{idProduct}==\"" + facts.product_id + "\", ";
    // With a plain serial number the rule fits that one adapter; without it, any adapter with the
    // same two ids.
    if (plain_serial(facts.serial)) rule += "ATTRS{serial}==\"" + facts.serial + "\", ";
    // The first setting keeps ModemManager from probing the port, and the uaccess tag gives access
    // to the user logged in at the seat.
    return rule + "ENV{ID_MM_DEVICE_IGNORE}=\"1\", TAG+=\"uaccess\"";
}

std::string udev_rule_advice(const SerialDeviceFacts& facts) {
    // A rule changes who may open the device, so it is offered for these two errors only, not for
    // a busy or absent one.
    const bool rights = facts.open_error == EACCES || facts.open_error == EPERM;
    const std::string rule = udev_rule_line(facts);
    if (facts.can_open || !rights || rule.empty()) return {};
    // The 60 in the file name matters: rules are read in name order, and the tag has to be set
    // before systemd's own 73-seat-late.rules acts on it. Plugging in again makes the device go
    // through the new rule.
    return "to let the user at the desktop open " + facts.device +
           " without joining a group, put this line in /etc/udev/rules.d/60-kelvo-adapter.rules (examples in "
           "/usr/share/doc/kelvo/examples/), run sudo udevadm control --reload && sudo udevadm trigger and "
           "plug the adapter in again:\n" +
           rule;
}

}  // namespace kelvo
