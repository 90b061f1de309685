#include "link/usb_sysfs.h"
#include "texts/port_texts.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/as_nobody.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A bench as the kernel would show it: a CP2102 on ttyUSB0 with its by-id
// name, an Arduino-like ACM device pinned to COM2 through a ports/ link to
// its by-id name, a platform UART and a virtual terminal (neither of which
// can be an adapter), a ports/COM5 link to a pseudo-terminal and a dangling
// ports/COM4 link.
struct Bench : testing::TempDir {
    Bench() : TempDir("sysfs"), tree(path) {
        tree.add_usb_tty("ttyUSB0",
                         {"10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001"},
                         "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0");
        tree.add_usb_tty("ttyACM0", {"2341", "0043", "", "Uno \"R3\"", ""}, "usb-2341_0043-if00");
        tree.add_other_tty("ttyS0", tree.sys / "devices" / "platform" / "serial8250" / "tty" / "ttyS0");
        tree.add_other_tty("tty1");
        fs::create_directories(path / "ports");
        fs::create_symlink(tree.dev / "serial" / "by-id" / "usb-2341_0043-if00", path / "ports" / "COM2");
        std::ofstream(path / "pts3").put('x');
        fs::create_symlink(path / "pts3", path / "ports" / "COM5");
        fs::create_symlink(path / "gone", path / "ports" / "COM4");
        roots.sys = tree.sys;
        roots.dev = tree.dev;
    }
    testing::FakeSysfs tree;
    DeviceRoots roots;
};

TEST(SerialDevices, ListsWhatCouldBeAnAdapterWithItsComNumbersAndUsbFacts) {
    Bench bench;
    const auto list = list_serial_devices(bench.path, bench.roots);
    ASSERT_EQ(list.size(), 3u);

    // Device order: <root>/dev/ttyACM0, <root>/dev/ttyUSB0, <root>/pts3.
    const SerialDeviceFacts& acm = list[0];
    EXPECT_EQ(acm.device, (bench.tree.dev / "ttyACM0").string());
    EXPECT_EQ(acm.com_numbers, std::vector<int>{2}) << "COM1 goes to ttyUSB0, which it tries first";
    EXPECT_EQ(acm.by_id, (bench.tree.dev / "serial" / "by-id" / "usb-2341_0043-if00").string());
    EXPECT_TRUE(acm.usb);
    EXPECT_EQ(acm.vendor_id + ":" + acm.product_id, "2341:0043");
    EXPECT_EQ(acm.manufacturer, "") << "a device that does not name its maker";
    EXPECT_EQ(acm.product, "Uno \"R3\"");

    const SerialDeviceFacts& usb = list[1];
    EXPECT_EQ(usb.device, (bench.tree.dev / "ttyUSB0").string());
    EXPECT_EQ(usb.com_numbers, std::vector<int>{1});
    EXPECT_EQ(fs::path(usb.by_id).filename(),
              "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0");
    EXPECT_EQ(usb.vendor_id, "10c4");
    EXPECT_EQ(usb.product_id, "ea60");
    EXPECT_EQ(usb.manufacturer, "Silicon Labs") << "the line without its newline";
    EXPECT_EQ(usb.product, "CP2102 USB to UART Bridge Controller");
    EXPECT_EQ(usb.serial, "0001");

    const SerialDeviceFacts& pty = list[2];
    EXPECT_EQ(pty.device, (bench.path / "pts3").string());
    EXPECT_EQ(pty.com_numbers, std::vector<int>{5});
    EXPECT_FALSE(pty.usb);
    EXPECT_EQ(pty.by_id, "");

    for (const auto& facts : list) {
        if (::geteuid() == 0) {
            EXPECT_TRUE(facts.can_open) << facts.device;
        }
        EXPECT_EQ(facts.can_open, facts.open_error == 0) << facts.device;
    }
}

TEST(SerialDevices, OneComNumberGivesTheFactsTheTooltipShows) {
    Bench bench;
    SerialDeviceFacts facts = com_device_facts(1, bench.path, bench.roots);
    EXPECT_EQ(facts.product, "CP2102 USB to UART Bridge Controller");
    EXPECT_EQ(device_short_name(facts), "CP2102 USB to UART Bridge Controller");
    EXPECT_EQ(com_device_facts(2, bench.path, bench.roots).vendor_id, "2341");

    // A pseudo-terminal names itself by its file; a dangling link or a
    // missing device gives nothing.
    EXPECT_EQ(device_short_name(com_device_facts(5, bench.path, bench.roots)), "pts3");
    EXPECT_EQ(com_device_facts(4, bench.path, bench.roots).device, "");
    EXPECT_EQ(com_device_facts(7, bench.path, bench.roots).device, "");
    EXPECT_EQ(device_short_name(com_device_facts(7, bench.path, bench.roots)), "");

    // Unplugged: the device file and the sysfs folder go; COM1 then opens
    // ttyACM0, as the window's mapping says.
    fs::remove_all(bench.tree.sys / "class" / "tty" / "ttyUSB0");
    fs::remove(bench.tree.dev / "ttyUSB0");
    facts = com_device_facts(1, bench.path, bench.roots);
    EXPECT_EQ(facts.device, (bench.tree.dev / "ttyACM0").string());
    EXPECT_EQ(list_serial_devices(bench.path, bench.roots)[0].com_numbers, (std::vector<int>{1, 2}));
}

// As the user nobody, a device file without rights for others is refused
// with the advice of the port help; run in a child process when the test
// runs as root, where permission bits do not refuse anything.
TEST(SerialDevices, SaysWhyTheUserMayNotOpenADevice) {
    Bench bench;
    fs::permissions(bench.tree.dev / "ttyUSB0", fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::path& p : {bench.path, bench.tree.dev, bench.tree.sys})
        fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const auto look = [&bench] {
        const SerialDeviceFacts facts = com_device_facts(1, bench.path, bench.roots);
        return std::string(facts.can_open ? "yes" : "no") + "|" + std::to_string(facts.open_error) + "|" +
               why_not_text(facts, LanguageEnglish);
    };
    const std::optional<std::string> as_nobody = testing::as_nobody(look);
    ASSERT_TRUE(as_nobody.has_value());
    const std::string& seen = *as_nobody;
    EXPECT_EQ(seen.rfind("no|" + std::to_string(EACCES) + "|permission denied: ", 0), 0u) << seen;
    EXPECT_NE(seen.find("usermod -aG"), std::string::npos) << seen;
    EXPECT_NE(seen.find((bench.tree.dev / "ttyUSB0").string()), std::string::npos) << seen;
}

}  // namespace
}  // namespace kelvo
