#include "link/com_ports.h"
#include "texts/port_texts.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "link/port.h"
#include "link/system_serial.h"
#include "tests/support/as_nobody.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A temporary folder with a ports/ subfolder that every user may look into.
struct PortsDir : testing::TempDir {
    PortsDir() : TempDir("com") {
        fs::create_directories(path / "ports");
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
};

TEST(ComMapping, CandidatesInOrder) {
    const auto c = com_candidate_paths(3, "/opt/kelvo");
    EXPECT_EQ(c[0], "/opt/kelvo/ports/COM3");
    EXPECT_EQ(c[1], "/dev/ttyUSB2");
    EXPECT_EQ(c[2], "/dev/ttyACM2");
    // Numbers a damaged settings file can bring in still map somewhere.
    EXPECT_EQ(com_candidate_paths(0, "/x")[1], "/dev/ttyUSB-1");
    EXPECT_EQ(com_candidate_paths(-4, "/x")[0], "/x/ports/COM-4");
    EXPECT_EQ(com_candidate_paths(LLONG_MIN, "/x")[2], "/dev/ttyACM-9223372036854775809");
    EXPECT_EQ(com_candidate_paths(static_cast<long long>(INT_MAX) + 1, "/x")[1], "/dev/ttyUSB2147483647");
}

TEST(ComMapping, PortsEntryWinsEvenAsADanglingLink) {
    PortsDir dir;
    EXPECT_EQ(com_device_path(9999, dir.path), "/dev/ttyUSB9998") << "nothing exists: the USB name";
    fs::create_symlink("/nonexistent/kelvo-device", dir.path / "ports" / "COM9999");
    EXPECT_EQ(com_device_path(9999, dir.path), (dir.path / "ports" / "COM9999").string());
}

TEST(ComPortInfo, DescribesLinksMissingDevicesAndDirectPaths) {
    PortsDir dir;
    const fs::path device = dir.path / "ttyKELVO";
    std::ofstream(device).put('x');
    fs::create_symlink(device, dir.path / "ports" / "COM3");
    fs::create_symlink(dir.path / "gone", dir.path / "ports" / "COM4");

    LinkTarget target;
    target.port_row = 2;
    ComPortInfo info = describe_com_port(target, dir.path);
    EXPECT_EQ(info.name, "COM3");
    EXPECT_EQ(info.path, (dir.path / "ports" / "COM3").string());
    EXPECT_EQ(info.link_target, device.string());
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.group, device_group(device.string()));
    EXPECT_FALSE(info.group.empty());

    target.port_row = 3;  // a link whose device is missing
    info = describe_com_port(target, dir.path);
    EXPECT_EQ(info.link_target, (dir.path / "gone").string());
    EXPECT_FALSE(info.exists);
    EXPECT_EQ(info.group, "");

    target.device_path = device.string();  // a device named directly wins
    info = describe_com_port(target, dir.path);
    EXPECT_EQ(info.name, device.string());
    EXPECT_EQ(info.link_target, "");
}

// What a user without the right to open the device is told, by the real
// serial device and the port: the error and the hint, as text.
struct Refusal {
    bool refused = false;
    std::string error;
    std::string hint;
};

// Opens COM1 of dir as an ordinary user. As root, the attempt runs in a child
// process that has become the user nobody, so the refusal is real even in a
// CI run as root.
Refusal open_as_ordinary_user(const fs::path& dir) {
    auto attempt = [&dir]() {
        LinkTarget target;
        Port port(target, make_system_serial(), dir);
        Refusal r;
        r.refused = !port.open() && port.last_open_reason() == OpenError::PermissionDenied;
        r.error = open_failure_line(port, LanguageEnglish);
        r.hint = open_failure_hint(port, LanguageEnglish);
        return r;
    };
    const std::optional<std::string> said = testing::as_nobody([&attempt] {
        const Refusal r = attempt();
        return std::string(r.refused ? "1" : "0") + '\n' + r.error + '\n' + r.hint;
    });
    Refusal r;
    if (!said) return r;
    const std::string& text = *said;
    const size_t first = text.find('\n');
    const size_t second = text.find('\n', first + 1);
    if (second == std::string::npos) return r;
    r.refused = text.substr(0, first) == "1";
    r.error = text.substr(first + 1, second - first - 1);
    r.hint = text.substr(second + 1);
    return r;
}

TEST(PermissionHint, ARefusedOpeningExplainsItselfToAnOrdinaryUser) {
    PortsDir dir;
    const fs::path device = dir.path / "ttyKELVO";
    std::ofstream(device).put('x');
    fs::permissions(device, fs::perms::none);
    fs::create_symlink(device, dir.path / "ports" / "COM1");

    const std::string group = device_group(device.string());
    ASSERT_FALSE(group.empty());
    const Refusal r = open_as_ordinary_user(dir.path);
    ASSERT_TRUE(r.refused) << r.error;
    EXPECT_NE(r.error.find("COM1 (" + (dir.path / "ports" / "COM1").string() + ")"), std::string::npos)
        << r.error;
    EXPECT_NE(r.error.find("permission denied"), std::string::npos) << r.error;
    EXPECT_EQ(r.hint.find("-aG root"), std::string::npos) << r.hint;
    if (group == "root")
        EXPECT_NE(r.hint.find("udev rule"), std::string::npos) << r.hint;
    else
        EXPECT_NE(r.hint.find("sudo usermod -aG " + group + " $USER"), std::string::npos) << r.hint;

    // A device handed to another group (as root can arrange): that group is
    // named.
    if (::geteuid() == 0) {
        const struct group* dialout = ::getgrnam("dialout");
        if (dialout == nullptr) GTEST_SKIP() << "no dialout group on this system";
        ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
        const Refusal d = open_as_ordinary_user(dir.path);
        ASSERT_TRUE(d.refused) << d.error;
        EXPECT_NE(d.hint.find("sudo usermod -aG dialout $USER"), std::string::npos) << d.hint;
    }
}

}  // namespace
}  // namespace kelvo
