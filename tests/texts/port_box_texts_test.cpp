/*
 * Checks the port box's item and tooltip texts, which are built from a SerialDeviceFacts, and the
 * reason why a device may not be opened. The tests start from one openable adapter and alter a
 * copy where they need a refusal. Tips are searched for parts and not compared whole, so the order
 * of their lines is left open.
 */
#include "texts/port_box_texts.h"
#include "texts/port_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "texts/text_table.h"

namespace kelvo {
namespace {

// Describes a device that may be opened; a test that wants a refusal must clear can_open and set
// the error and group itself.
SerialDeviceFacts adapter() {
    SerialDeviceFacts facts;
    facts.com_numbers = {3};
    facts.device = "/dev/ttyUSB2";
    facts.by_id = "/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0";
    facts.usb = true;
    facts.vendor_id = "10c4";
    facts.product_id = "ea60";
    facts.manufacturer = "Silicon Labs";
    facts.product = "CP2102 USB to UART Bridge Controller";
    facts.serial = "0001";
    facts.can_open = true;
    return facts;
}

// The / operator joins with the system's own separator, so the expected paths go through path_text
// instead of being written out.
const std::filesystem::path UserFolder = std::filesystem::path("/home/u/.config") / "kelvo";

// Holds the heading and both paths fixed, so that tips differ only by facts and language.
std::string tip(const SerialDeviceFacts& facts, int language) {
    return port_box_tip("COM3 (/dev/ttyUSB2)", facts, UserFolder / "kelvo.dat", UserFolder, language);
}

TEST(PortBoxTexts, ItemsNameTheDeviceOnlyWhenOneIsThere) {
    EXPECT_EQ(port_box_item(3, adapter()), "COM3 \u2014 CP2102 USB to UART Bridge Controller");
    // Default facts mean no device was found, which leaves the bare COM name without a dash.
    EXPECT_EQ(port_box_item(4, SerialDeviceFacts{}), "COM4");
}

TEST(PortBoxTexts, TipGivesTheFactsAndThePlaceInUse) {
    const std::string en = tip(adapter(), LanguageEnglish);
    // The place is named as the system writes its paths.
    const std::vector<std::string> parts = {
        "COM3 (/dev/ttyUSB2)",
        "Stable name: /dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0",
        "USB 10c4:ea60, made by Silicon Labs",
        "serial number 0001",
        "You may open this device.",
        "Settings file: " + path_text(UserFolder / "kelvo.dat"),
        "COM links: " + path_text(UserFolder / "ports") + "/",
    };
    for (const std::string& part : parts) EXPECT_NE(en.find(part), std::string::npos) << part << "\n" << en;
    const std::string zh = tip(adapter(), LanguageChinese);
    for (const char* part : {"固定名称：", "厂商 Silicon Labs", "你可以打开这个设备。", "设置文件："})
        EXPECT_NE(zh.find(part), std::string::npos) << part << "\n" << zh;
}

// The reason a device may not be opened follows the window's language like
// the rest of the tip; English keeps the words kelvo-cli ports prints.
TEST(PortBoxTexts, WhyNotSpeaksTheWindowsLanguage) {
    struct Case {
        int error;
        std::string group;
        const char* english;
        const char* chinese;
    };
    // The english text is the start of the reason, while chinese may stand anywhere in the tip.
    // With EACCES the group decides the advice: dialout leads to joining the group, root to udev.
    const Case cases[] = {
        {EACCES, "dialout", "permission denied: add your user to the group dialout",
         "sudo usermod -aG dialout $USER"},
        {EACCES, "root", "permission denied: ", "udev"},
        {ENOENT, "", "no such device", "没有那个文件或目录"},
    };
    for (const Case& c : cases) {
        SerialDeviceFacts facts = adapter();
        facts.can_open = false;
        facts.open_error = c.error;
        facts.group = c.group;
        const std::string why_not = why_not_text(facts, LanguageEnglish);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the reason begins with these words.
        EXPECT_EQ(why_not.rfind(c.english, 0), 0u) << why_not;
        const std::string en = tip(facts, LanguageEnglish);
        EXPECT_NE(en.find("You may not open this device: " + why_not), std::string::npos) << en;
        const std::string zh = tip(facts, LanguageChinese);
        EXPECT_NE(zh.find("你不能打开这个设备："), std::string::npos) << zh;
        EXPECT_NE(zh.find(c.chinese), std::string::npos) << zh;
        // The Chinese tip must translate the reason, not append the English one.
        EXPECT_EQ(zh.find(why_not), std::string::npos) << "English reason in the Chinese tip:\n" << zh;
    }
}

}  // namespace
}  // namespace kelvo
