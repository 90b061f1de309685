// What the window and the command line say about the adapter's port: the
// words for an opening the device refused, and for a device this user may
// not open.

#include "texts/port_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/fake_serial.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

TEST(PortTexts, ALabelNamesTheComNumberAndItsDevice) {
    ComPortInfo info;
    info.name = "COM3";
    info.path = "/dev/ttyUSB2";
    EXPECT_EQ(port_label(info), "COM3 (/dev/ttyUSB2)");
    // With the name equal to the path there is no COM number to show, and the path must appear
    // once, not repeated in brackets.
    info.name = info.path;  // a device named directly
    EXPECT_EQ(port_label(info), "/dev/ttyUSB2");
}

TEST(PortTexts, PermissionHintNamesTheOwningGroupButNeverAdvisesJoiningRoot) {
    ComPortInfo info;
    info.path = "/dev/ttyUSB0";

    // The group comes from the device's facts and is not fixed in the text, which is why a second
    // name, uucp, is tried below: a hint with dialout written into it would pass this first check
    // alone.
    info.group = "dialout";
    std::string hint = permission_hint_text(info, LanguageEnglish);
    EXPECT_NE(hint.find("sudo usermod -aG dialout $USER"), std::string::npos) << hint;
    EXPECT_NE(hint.find("/dev/ttyUSB0"), std::string::npos) << hint;

    info.group = "uucp";
    hint = permission_hint_text(info, LanguageEnglish);
    EXPECT_NE(hint.find("sudo usermod -aG uucp $USER"), std::string::npos) << hint;

    // Joining root would give the user far more than a serial port, so for this group the hint
    // must drop the usermod command, say who owns the device and point to a udev rule instead.
    info.group = "root";
    hint = permission_hint_text(info, LanguageEnglish);
    EXPECT_EQ(hint.find("-aG root"), std::string::npos) << hint;
    EXPECT_NE(hint.find("belongs to the group root"), std::string::npos) << hint;
    EXPECT_NE(hint.find("udev rule"), std::string::npos) << hint;
    EXPECT_NE(hint.find("dialout"), std::string::npos) << hint;

    // An empty group must not leave a gap in the command; the hint falls back to the usual name,
    // dialout, and says that it is only usual.
    info.group = "";  // cannot be told
    hint = permission_hint_text(info, LanguageEnglish);
    EXPECT_NE(hint.find("usually dialout"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("-aG root"), std::string::npos) << hint;
}

// A refused opening in both languages: the port as it was tried, the
// reason, the device's own words where they say more, and advice only for
// a refused permission.
TEST(PortTexts, ARefusedOpeningSaysWhyAndWhatToDo) {
    // Declared before the port, so it is destroyed after it: the directory outlives the Port that
    // was given its path.
    const testing::TempDir dir("port-texts");
    fs::create_directories(dir.path / "ports");
    // An empty ordinary file stands for the device entry. FakeSerial decides how an opening ends,
    // so the file's content does not matter.
    std::ofstream(dir.path / "ports" / "COM2").close();
    const std::string com2 = (dir.path / "ports" / "COM2").string();
    LinkTarget target;
    // Rows count from zero while COM numbers count from one, so row 1 is the COM2 expected in the
    // texts below.
    target.port_row = 1;
    auto device = std::make_unique<FakeSerial>();
    // Taken before the move, which leaves device null. The port owns the fake from then on, so
    // this pointer is good only while port lives.
    FakeSerial* fake = device.get();
    Port port(target, std::move(device), dir.path);

    struct Case {
        // Error and message are what the fake reports. The two strings are the whole failure line
        // in each language, built at run time because they hold the temporary path, and advice
        // tells whether a hint must follow.
        OpenError error;
        const char* message;
        std::string english, chinese;
        bool advice;
    } cases[] = {
        {OpenError::Busy, "held elsewhere", "COM2 (" + com2 + "): busy: held elsewhere",
         "COM2 (" + com2 + ")：端口正被其他程序占用", false},
        {OpenError::NoSuchDevice, "", "COM2 (" + com2 + "): no such device",
         "COM2 (" + com2 + ")：没有这个设备", false},
        // The system's words for the same reason are not said again.
        {OpenError::NoSuchDevice, "No such file or directory", "COM2 (" + com2 + "): no such device",
         "COM2 (" + com2 + ")：没有这个设备", false},
        {OpenError::Other, "Not a tty", "COM2 (" + com2 + "): cannot open: Not a tty",
         "COM2 (" + com2 + ")：无法打开：Not a tty", false},
        {OpenError::PermissionDenied, "Permission denied", "COM2 (" + com2 + "): permission denied",
         "COM2 (" + com2 + ")：权限不够", true},
    };
    for (const Case& c : cases) {
        // One Port serves all the cases, so each refusal must replace the one before. A text kept
        // from an earlier attempt would show up as a mismatch in the next round.
        fake->refuse_open(c.error, c.message);
        ASSERT_FALSE(port.open());
        EXPECT_EQ(open_failure_line(port, LanguageEnglish), c.english);
        EXPECT_EQ(open_failure_line(port, LanguageChinese), c.chinese);
        const std::string hint = open_failure_hint(port, LanguageEnglish);
        EXPECT_EQ(!hint.empty(), c.advice) << c.english;
        // The full text is the line alone, or the line, a newline and the hint closed with a full
        // stop. The hint itself carries no full stop, so that it can be placed inside other
        // sentences.
        EXPECT_EQ(open_failure_text(port, LanguageEnglish),
                  c.advice ? c.english + "\nTo fix: " + hint + "." : c.english);
        const std::string zh = open_failure_text(port, LanguageChinese);
        // The fix must start exactly where the failure line ends. Both find and size count bytes,
        // not characters, so the Chinese text needs no special treatment; without advice the
        // marker must be missing, which find reports as npos.
        EXPECT_EQ(zh.find("\n解决办法："), c.advice ? c.chinese.size() : std::string::npos) << zh;
    }
    // A successful opening has to clear the last refusal, which was the permission case and so had
    // both a line and a hint to forget.
    fake->plug_in();
    ASSERT_TRUE(port.open());
    EXPECT_EQ(open_failure_text(port, LanguageEnglish), "");
    EXPECT_EQ(open_failure_hint(port, LanguageChinese), "");
}

TEST(PortTexts, WhyADeviceMayNotBeOpened) {
    SerialDeviceFacts facts;
    facts.device = "/dev/ttyUSB0";
    // An openable device needs no reason, so both languages give an empty string.
    facts.can_open = true;
    EXPECT_EQ(why_not_text(facts, LanguageEnglish), "");
    EXPECT_EQ(why_not_text(facts, LanguageChinese), "");

    facts.can_open = false;
    facts.open_error = ENOENT;
    EXPECT_EQ(why_not_text(facts, LanguageEnglish), "no such device");
    EXPECT_EQ(why_not_text(facts, LanguageChinese), "没有那个文件或目录");

    facts.open_error = EACCES;
    facts.group = "uucp";
    EXPECT_EQ(why_not_text(facts, LanguageEnglish),
              "permission denied: add your user to the group uucp that owns /dev/ttyUSB0 (sudo usermod -aG "
              "uucp $USER), then log in again");
    EXPECT_EQ(
        why_not_text(facts, LanguageChinese),
        "权限不够：把你的用户加入拥有 /dev/ttyUSB0 的 uucp 组（sudo usermod -aG uucp $USER），然后重新登录");

    // An error without wording of its own falls back to the system's text. Comparing with
    // strerror, not with a literal, keeps the test independent of how the platform phrases EIO.
    facts.open_error = EIO;
    EXPECT_EQ(why_not_text(facts, LanguageEnglish), std::strerror(EIO));
}

TEST(PortTexts, EachPortsLineNamesEveryFieldAndQuotesTheDevicesTexts) {
    SerialDeviceFacts facts;
    facts.com_numbers = {1, 3};
    facts.device = "/dev/ttyUSB0";
    facts.by_id = "/dev/serial/by-id/usb-x";
    facts.usb = true;
    facts.vendor_id = "10c4";
    facts.product_id = "ea60";
    facts.manufacturer = "Silicon Labs";
    // Holds a quote, a backslash and the control byte 1. In the line the first two gain a
    // backslash and the third becomes the four characters \x01, so a device's own text can neither
    // end its quoted field early nor upset a terminal.
    facts.product = "Bridge \"X\" \\ \x01";
    facts.can_open = true;
    EXPECT_EQ(ports_line(facts),
              "COM1,COM3 /dev/ttyUSB0 by-id=/dev/serial/by-id/usb-x usb=10c4:ea60 "
              "manufacturer=\"Silicon Labs\" product=\"Bridge \\\"X\\\" \\\\ \\x01\" serial=\"\" open=yes");

    // Everything not set here must still show its field, so that the line keeps its shape: a dash
    // for the COM numbers, by-id and usb, and empty quotes for the device's texts. The reason
    // appears because the device cannot be opened.
    SerialDeviceFacts none;
    none.device = "/dev/pts/3";
    none.open_error = EACCES;
    none.group = "tty";
    EXPECT_EQ(ports_line(none),
              "- /dev/pts/3 by-id=- usb=- manufacturer=\"\" product=\"\" serial=\"\" open=no "
              "reason=\"permission denied: add your user to the group tty that owns /dev/pts/3 (sudo usermod "
              "-aG tty "
              "$USER), then log in again\"");
}

// The udev rule for an adapter: its IDs, its serial number where udev can
// match it as it stands, ModemManager kept away, and the uaccess tag.
TEST(PortTexts, TheUdevRuleMatchesTheAdapterByItsIdsAndPlainSerial) {
    struct Case {
        const char* vendor;
        const char* product;
        const char* serial;
        const char* rule;  // "" for none
    };
    const Case cases[] = {
        {"10c4", "ea60", "0001",
         R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="ea60", ATTRS{serial}=="0001", )"
         R"(ENV{ID_MM_DEVICE_IGNORE}="1", TAG+="uaccess")"},
        {"1a86", "7523", "",
         R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523", )"
         R"(ENV{ID_MM_DEVICE_IGNORE}="1", TAG+="uaccess")"},
        {"0403", "6001", "A50285BI-x.1_2",
         R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001", )"
         R"(ATTRS{serial}=="A50285BI-x.1_2", ENV{ID_MM_DEVICE_IGNORE}="1", TAG+="uaccess")"},
        // A serial number with quotes, pattern characters or spaces is left
        // out rather than mismatched.
        {"067b", "2303", "a\"b",
         R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="067b", ATTRS{idProduct}=="2303", )"
         R"(ENV{ID_MM_DEVICE_IGNORE}="1", TAG+="uaccess")"},
        {"067b", "2303", "12*",
         R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="067b", ATTRS{idProduct}=="2303", )"
         R"(ENV{ID_MM_DEVICE_IGNORE}="1", TAG+="uaccess")"},
        {"067b", "2303", "my adapter",
         R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="067b", ATTRS{idProduct}=="2303", )"
         R"(ENV{ID_MM_DEVICE_IGNORE}="1", TAG+="uaccess")"},
        // IDs that are not four hex digits give no rule.
        {"10c", "ea60", "", ""},
        {"10c4", "ea6g", "", ""},
    };
    for (const Case& c : cases) {
        SerialDeviceFacts facts;
        // New facts for each case, so that a serial number from one row cannot leak into a rule
        // that should have none.
        facts.device = "/dev/ttyUSB0";
        facts.usb = true;
        facts.vendor_id = c.vendor;
        facts.product_id = c.product;
        facts.serial = c.serial;
        EXPECT_EQ(udev_rule_line(facts), c.rule) << c.vendor << ":" << c.product << " " << c.serial;
    }
    // Not a USB device and without IDs, so there is nothing a rule could match on and the line is
    // empty.
    SerialDeviceFacts pty;
    pty.device = "/dev/pts/3";
    EXPECT_EQ(udev_rule_line(pty), "");
}

// The advice goes only with a USB device refused for want of rights.
TEST(PortTexts, TheUdevAdviceIsForAUsbDeviceThisUserMayNotOpen) {
    SerialDeviceFacts facts;
    facts.device = "/dev/ttyUSB1";
    facts.usb = true;
    facts.vendor_id = "1a86";
    facts.product_id = "7523";
    facts.open_error = EACCES;
    facts.group = "dialout";
    const std::string advice = udev_rule_advice(facts);
    // The first newline parts the advice from the rule. All that follows it must equal
    // udev_rule_line, so the rule comes last, without a trailing newline, and can be copied as it
    // stands.
    const size_t line = advice.find('\n');
    ASSERT_NE(line, std::string::npos) << advice;
    EXPECT_NE(advice.find("/dev/ttyUSB1"), std::string::npos) << advice;
    EXPECT_NE(advice.find("/etc/udev/rules.d/60-kelvo-adapter.rules"), std::string::npos) << advice;
    EXPECT_EQ(advice.substr(line + 1), udev_rule_line(facts));

    // EPERM and EACCES both mean that rights are lacking, so they must give the same text down to
    // the last byte.
    SerialDeviceFacts eperm = facts;
    eperm.open_error = EPERM;
    EXPECT_EQ(udev_rule_advice(eperm), advice);
    SerialDeviceFacts open = facts;
    open.can_open = true;
    open.open_error = 0;
    EXPECT_EQ(udev_rule_advice(open), "");
    // A rule cannot help a device that is no longer there, so ENOENT gives no advice even though
    // the IDs are known.
    SerialDeviceFacts gone = facts;
    gone.open_error = ENOENT;
    EXPECT_EQ(udev_rule_advice(gone), "");
    SerialDeviceFacts not_usb;
    not_usb.device = "/dev/ttyS0";
    not_usb.open_error = EACCES;
    EXPECT_EQ(udev_rule_advice(not_usb), "");
}

}  // namespace
}  // namespace kelvo
