// The serial devices as Linux describes them in sysfs, and whether this user
// may open one, as POSIX tells it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "base/text_util.h"
#include "link/com_ports.h"
#include "link/usb_sysfs.h"

namespace kelvo {

namespace fs = std::filesystem;

namespace {

// The COM numbers the window offers.
constexpr int FirstCom = 1;
constexpr int LastCom = 8;
// sysfs attributes are a line; anything longer is cut here.
constexpr size_t AttributeMaxBytes = 256;
// As the kernel's own limit on a chain of links.
constexpr int MaxLinkHops = 40;

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Follows path while it is a symbolic link, by its text alone, so that a
// tree standing in for /dev resolves like the real one. Stops at the first
// part that is not a link (existing or not).
fs::path resolve_links(fs::path path) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) break;
        path = (to.is_absolute() ? to : path.parent_path() / to).lexically_normal();
    }
    return path.lexically_normal();
}

// A path under /dev as it would be under roots.dev.
fs::path under_dev(const std::string& path, const DeviceRoots& roots) {
    fs::path p(path);
    const fs::path rel = p.lexically_relative("/dev");
    if (rel.empty() || *rel.begin() == "..") return p;
    return roots.dev / rel;
}

// The device file COM number com stands for now, with links followed; empty
// when nothing is there (a dangling ports/COMn link included).
fs::path com_target(int com, const fs::path& ports_parent, const DeviceRoots& roots) {
    const auto candidates = com_candidate_paths(com, ports_parent);
    const fs::path tried[3] = {candidates[0], under_dev(candidates[1], roots),
                               under_dev(candidates[2], roots)};
    for (const fs::path& candidate : tried) {
        if (!entry_exists(candidate)) continue;
        const fs::path target = resolve_links(candidate);
        return entry_exists(target) ? target : fs::path();
    }
    return {};
}

std::string read_attribute(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text(AttributeMaxBytes, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    const size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The sysfs folder of tty device name, e.g. <sys>/devices/.../ttyUSB0;
// empty when the device has none (virtual terminals, pseudo-terminals).
fs::path tty_device_folder(const std::string& name, const DeviceRoots& roots) {
    std::error_code ec;
    const fs::path link = roots.sys / "class" / "tty" / name / "device";
    if (!entry_exists(link)) return {};
    const fs::path folder = fs::canonical(link, ec);
    return ec ? fs::path() : folder;
}

// The USB device above a tty's sysfs folder: the nearest folder holding
// idVendor, not above the sys root.
fs::path usb_device_folder(const fs::path& device_folder, const DeviceRoots& roots) {
    std::error_code ec;
    const fs::path top = fs::weakly_canonical(roots.sys, ec);
    for (fs::path p = device_folder; !p.empty(); p = p.parent_path()) {
        const fs::path rel = p.lexically_relative(top);
        if (rel.empty() || *rel.begin() == "..") break;
        if (fs::exists(p / "idVendor", ec)) return p;
        if (p == p.parent_path()) break;
    }
    return {};
}

// The tty name of a device file directly under <dev> ("ttyUSB0"); "" for
// one elsewhere (/dev/pts/3).
std::string tty_name(const fs::path& device, const DeviceRoots& roots) {
    if (device.parent_path() != roots.dev.lexically_normal()) return {};
    return device.filename().string();
}

bool serial_name(const std::string& name) {
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

void read_usb_facts(SerialDeviceFacts& facts, const fs::path& usb) {
    facts.usb = true;
    facts.vendor_id = read_attribute(usb / "idVendor");
    facts.product_id = read_attribute(usb / "idProduct");
    facts.manufacturer = read_attribute(usb / "manufacturer");
    facts.product = read_attribute(usb / "product");
    facts.serial = read_attribute(usb / "serial");
}

// The /dev/serial/by-id/ links, each with the device it leads to.
std::vector<std::pair<fs::path, fs::path>> by_id_links(const DeviceRoots& roots) {
    std::vector<std::pair<fs::path, fs::path>> links;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(roots.dev / "serial" / "by-id", ec))
        links.emplace_back(entry.path(), resolve_links(entry.path()));
    std::sort(links.begin(), links.end());
    return links;
}

SerialDeviceFacts facts_of(const fs::path& device, const std::vector<std::pair<fs::path, fs::path>>& by_id,
                           const DeviceRoots& roots) {
    SerialDeviceFacts facts;
    facts.device = device.string();
    for (const auto& [link, to] : by_id)
        if (to == device) {
            facts.by_id = link.string();
            break;
        }
    const std::string name = tty_name(device, roots);
    if (!name.empty()) {
        const fs::path folder = tty_device_folder(name, roots);
        const fs::path usb = folder.empty() ? fs::path() : usb_device_folder(folder, roots);
        if (!usb.empty()) read_usb_facts(facts, usb);
    }
    if (!entry_exists(device)) {
        facts.open_error = ENOENT;
    } else {
        const DeviceAccess access = device_access(facts.device);
        facts.can_open = access.allowed;
        facts.open_error = access.error;
        facts.group = access.group;
    }
    return facts;
}

}  // namespace

std::vector<SerialDeviceFacts> list_serial_devices(const fs::path& ports_parent, const DeviceRoots& roots) {
    std::vector<fs::path> devices;
    const auto add = [&devices](const fs::path& device) {
        if (std::find(devices.begin(), devices.end(), device) == devices.end()) devices.push_back(device);
    };
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(roots.sys / "class" / "tty", ec)) {
        const std::string name = entry.path().filename().string();
        const fs::path folder = tty_device_folder(name, roots);
        if (serial_name(name) || (!folder.empty() && !usb_device_folder(folder, roots).empty()))
            add((roots.dev / name).lexically_normal());
    }
    fs::path coms[LastCom + 1];
    for (int com = FirstCom; com <= LastCom; ++com) {
        coms[com] = com_target(com, ports_parent, roots);
        if (!coms[com].empty()) add(coms[com]);
    }
    std::sort(devices.begin(), devices.end());

    const auto by_id = by_id_links(roots);
    std::vector<SerialDeviceFacts> list;
    for (const fs::path& device : devices) {
        SerialDeviceFacts facts = facts_of(device, by_id, roots);
        for (int com = FirstCom; com <= LastCom; ++com)
            if (coms[com] == device) facts.com_numbers.push_back(com);
        list.push_back(std::move(facts));
    }
    return list;
}

SerialDeviceFacts com_device_facts(int com, const fs::path& ports_parent, const DeviceRoots& roots) {
    const fs::path device = com_target(com, ports_parent, roots);
    if (device.empty()) return {};
    SerialDeviceFacts facts = facts_of(device, by_id_links(roots), roots);
    facts.com_numbers.push_back(com);
    return facts;
}

DeviceAccess device_access(const std::string& path) {
    DeviceAccess access;
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        access.allowed = true;
        return access;
    }
    access.error = errno;
    if (access.error == EACCES || access.error == EPERM) access.group = device_group(path);
    return access;
}

}  // namespace kelvo
